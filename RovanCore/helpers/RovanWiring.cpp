// Compiled into every program that links router access (an interface source of rovancore), so
// that it runs before main in each of them: the layers above hand the layers below the services
// those ask them for.
#include "QVPreferences.h"
#include "QVSessionManager.h"
#include "RVBoxConnectionHelper.h"
#include "RVBoxSystemHelper.h"

namespace {

[[maybe_unused]] const bool s_wired = [] {
    using namespace quorvel;
    QVPreferences::setSessionFactory(
        [](QVPreferences &location) { location.setSessionManager(std::make_shared<QVSessionManager>()); });
    QVSessionManager::LoginReads reads;
    reads.userList = &RVBoxSystemHelper::boxusersForConfiguration;
    reads.variables = &RVBoxConnectionHelper::componentsArrayForVariables;
    QVSessionManager::setLoginReads(reads);
    return true;
}();

} // namespace
