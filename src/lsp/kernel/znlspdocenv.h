// The application environment (the white board's kind) and the document
// environment, one per open drawing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "znlspenv.h"

class ZnLspRxApplication;
class ZnLspVlxModule;
struct JdExtApp;

// Application-wide state: loaded host applications, the automatic load list
// and the first-run flag. The white board is one of these.
class ZnLspAppEnv : public ZnLspEnv {
public:
    // Appends a path whose extension is .FAS, .LSP, .ILE or .VLX to the
    // automatic load list (once); false for other paths.
    bool AppendAutoLoadFileName(const JdString& path);
    const std::vector<JdString>& autoLoadFiles() const { return m_autoLoad; }
    void setFirstRun(bool b) { m_firstRun = b; }
    bool getFirstRun() const { return m_firstRun; }

    // Host applications that define LISP functions (znlsprxapp.h), keyed by
    // their JdExtApp record. Registering a known record refreshes it; a name
    // taken by another record is refused (null).
    std::shared_ptr<ZnLspRxApplication> RegArxApplication(const JdExtApp* record);
    std::shared_ptr<ZnLspRxApplication> FindArxApplication(const void* record) const;
    bool RemoveArxApplication(const void* record);
    // By name, without regard to case.
    std::shared_ptr<ZnLspRxApplication> GetRxApplication(const JdString& name) const;
    const std::vector<std::shared_ptr<ZnLspRxApplication>>& rxApplications() const { return m_rxApps; }

private:
    std::vector<std::shared_ptr<ZnLspRxApplication>> m_rxApps;
    std::vector<JdString> m_autoLoad;
    bool m_firstRun = true;
};

// A drawing's namespace. Every document environment is listed, while it
// lives, in the process-wide table of open documents (in the order they
// were opened), which VL-PROPAGATE and VL-LOAD-ALL walk; each has a serial
// number that is never reused, by which bundles and export functions name
// it without holding it.
class ZnLspDocEnv : public ZnLspEnv {
public:
    ZnLspDocEnv();
    ~ZnLspDocEnv() override;

    uint64_t serial() const { return m_serial; }
    // The open documents, by serial number (the order they were opened).
    static const std::map<uint64_t, ZnLspDocEnv*>& openDocuments();
    static ZnLspDocEnv* findBySerial(uint64_t serial);

    // The bundles loaded into this drawing, in load order. The lookup by
    // name compares without regard to case.
    const std::vector<std::shared_ptr<ZnLspVlxModule>>& bundles() const { return m_bundles; }
    std::shared_ptr<ZnLspVlxModule> findBundle(const JdString& name) const;
    void addBundle(std::shared_ptr<ZnLspVlxModule> module);
    // Removes a bundle from the list, and from the document what it exported
    // here (its export functions, the commands they serve); the module goes
    // when its last holder lets go of it.
    void removeBundle(const ZnLspVlxModule* module);

    bool isDocEnv() const override { return true; }
    ZnLspDocEnv* GetDocEnv() override { return this; }

    // Command name (upper case, without "C:") -> the symbol whose value
    // implements it, or an autoload entry (file name, 1). The map holds a
    // reference to each entry.
    void setCommand(const std::string& name, ZnLspNode* entry);
    void removeCommand(const std::string& name);
    ZnLspNode* findCommandEntry(const std::string& name) const;
    const std::map<std::string, ZnLspNode*>& commands() const { return m_commands; }

    // Text queued to run after the current command.
    std::wstring m_pendingText;

private:
    std::map<std::string, ZnLspNode*> m_commands;
    std::vector<std::shared_ptr<ZnLspVlxModule>> m_bundles;
    uint64_t m_serial;
};
