// The registry records of host applications that define LISP functions
// (protocol: jdextapp.h). The white board keeps them (ZnLspAppEnv); calling
// their functions is the CAD bridge's (znlsprxfun.h).
#pragma once

#include <map>
#include <memory>

#include "jdextapp.h"
#include "jdstring.h"

// A registered host application: its name, its module, its dispatcher, the
// function codes it defined and the handlers it registered per code.
class ZnLspRxApplication {
public:
    explicit ZnLspRxApplication(const JdExtApp* record) : m_key(record) { refresh(record); }
    // Takes the name and pointers of the record again.
    void refresh(const JdExtApp* record);

    const void* key() const { return m_key; }
    const JdString& name() const { return m_name; }
    void* appId() const { return m_appId; }

    void addCode(int code) { m_codes.emplace(code, nullptr); }
    void removeCode(int code) { m_codes.erase(code); }
    bool hasCode(int code) const { return m_codes.count(code) != 0; }
    // Registers the handler of a code (null removes it; the code stays).
    void setHandler(int code, JdExtFunction handler) { m_codes[code] = handler; }
    JdExtFunction handler(int code) const;
    // The handler of a code, or else the dispatcher, as an address.
    const void* entryAddress(int code) const;

    // Serves a function code: its own handler, else the dispatcher, called
    // through the host (which refuses a module that is gone).
    int serve(int code) const;
    // Asks the application to define its functions in the current drawing.
    int requestDefine() const;

private:
    const void* m_key;
    JdString m_name;
    void* m_appId = nullptr;
    int (*m_dispatch)(int) = nullptr;
    std::map<int, JdExtFunction> m_codes;
};
using ZnLspRxAppPtr = std::shared_ptr<ZnLspRxApplication>;
