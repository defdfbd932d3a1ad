#include "CertificateReasons.h"

#include <algorithm>

namespace {

int rank(CertificateProblem problem)
{
    switch (problem) {
    case CertificateProblem::WrongName:
        return 0;
    case CertificateProblem::Expired:
        return 1;
    case CertificateProblem::SelfSigned:
        return 2;
    case CertificateProblem::UnknownIssuer:
        return 3;
    case CertificateProblem::Other:
    case CertificateProblem::None:
        break;
    }
    return 4;
}

} // namespace

void CertificateReasons::add(CertificateProblem problem)
{
    if (problem == CertificateProblem::None || has(problem))
        return;
    const auto place = std::upper_bound(m_problems.begin(), m_problems.end(), problem,
                                        [](CertificateProblem a, CertificateProblem b) { return rank(a) < rank(b); });
    m_problems.insert(place, problem);
}
