/*
 * Checks that InstanceChannel lets a later copy ask a listening copy to raise itself. Asking fails
 * while nobody listens, and succeeds and fires raiseRequested once a copy listens on the same
 * name.
 */
#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QString uniqueName()
{
    // A fresh UUID keeps the channel name apart from other runs and tests.
    return QStringLiteral("glimmerscope-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(InstanceChannel, aRunningCopyIsAskedToComeForward)
{
    int argc = 1;
    char name[] = "test_instance_channel";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QString channelName = uniqueName();
    InstanceChannel later(channelName);
    EXPECT_FALSE(later.askRunningCopyToRaise()) << "nobody runs yet";

    InstanceChannel running(channelName);
    ASSERT_TRUE(running.listen());
    QSignalSpy raised(&running, &InstanceChannel::raiseRequested);
    // The asking copy blocks on its socket, so it runs while the running copy's loop turns.
    bool answered = false;
    QMetaObject::invokeMethod(
        &app, [&] { answered = later.askRunningCopyToRaise(); }, Qt::QueuedConnection);
    EXPECT_TRUE(raised.wait(3000));
    EXPECT_TRUE(answered);
}

} // namespace
