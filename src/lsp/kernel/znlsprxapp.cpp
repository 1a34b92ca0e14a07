// The records of host applications and their registry on the white board.
#include "znlsprxapp.h"

#include <algorithm>

#include "znlspdocenv.h"

void ZnLspRxApplication::refresh(const JdExtApp* record) {
    if (!record) return;
    m_name = JdString(record->name);
    m_appId = record->appId;
    m_dispatch = record->dispatch;
}

JdExtFunction ZnLspRxApplication::handler(int code) const {
    auto it = m_codes.find(code);
    return it == m_codes.end() ? nullptr : it->second;
}

const void* ZnLspRxApplication::entryAddress(int code) const {
    if (JdExtFunction fn = handler(code)) return reinterpret_cast<const void*>(fn);
    return reinterpret_cast<const void*>(m_dispatch);
}

int ZnLspRxApplication::serve(int code) const {
    if (JdExtFunction fn = handler(code)) return jdExtAppCall(m_appId, fn);
    return jdExtAppDispatch(m_appId, m_dispatch, code);
}

int ZnLspRxApplication::requestDefine() const { return jdExtAppDispatch(m_appId, m_dispatch, JdExtReqDefine); }

ZnLspRxAppPtr ZnLspAppEnv::RegArxApplication(const JdExtApp* record) {
    if (!record || !record->name || !*record->name) return nullptr;
    for (ZnLspRxAppPtr& app : m_rxApps) {
        if (app->key() == record) {
            // The same record from another load of its module (a module
            // unloaded without removing itself, then loaded again) starts a
            // new registration: values of the old load must not reach it.
            if (app->appId() != record->appId) app = std::make_shared<ZnLspRxApplication>(record);
            else app->refresh(record);
            return app;
        }
        if (app->name().compareNoCase(record->name) == 0) return nullptr;
    }
    m_rxApps.push_back(std::make_shared<ZnLspRxApplication>(record));
    return m_rxApps.back();
}

ZnLspRxAppPtr ZnLspAppEnv::FindArxApplication(const void* record) const {
    for (const ZnLspRxAppPtr& app : m_rxApps)
        if (app->key() == record) return app;
    return nullptr;
}

bool ZnLspAppEnv::RemoveArxApplication(const void* record) {
    return std::erase_if(m_rxApps, [record](const ZnLspRxAppPtr& app) { return app->key() == record; }) != 0;
}

ZnLspRxAppPtr ZnLspAppEnv::GetRxApplication(const JdString& name) const {
    for (const ZnLspRxAppPtr& app : m_rxApps)
        if (app->name().compareNoCase(name) == 0) return app;
    return nullptr;
}
