// A build without libcurl (a Windows build made before its curl was): every
// request fails at once, as an unreachable board does, so runs wait in the
// outbox for a build that can send them.
#include "boardclient/BoardHttp.h"

namespace velorun {

HttpClient::HttpClient(HttpSettings settings) : given(std::move(settings)) {}

HttpAnswer HttpClient::perform(const std::string&, const std::string*, const std::string*, std::size_t,
                               const std::string&) const
{
    HttpAnswer answer;
    answer.failure = HttpFailure::unreachable;
    answer.problem = "this build of the game cannot reach a board (built without libcurl)";
    return answer;
}

} // namespace velorun
