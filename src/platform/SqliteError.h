#pragma once

#include <stdexcept>
#include <string>

// An error reported by the SQLite library, carrying its own message text and
// primary result code so that callers can tell "not a database" from "busy".
class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, const std::string &message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};
