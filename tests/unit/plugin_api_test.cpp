// The plug-in API as a host module uses it: functions and special forms on
// the ActiveX board (special forms work as forms once the board is
// imported), a module's own objects, withdrawal of a module's functions,
// and the reactor value's life.
#include <gtest/gtest.h>

#include <string>

#include "jdapdoc.h"
#include "jdhost.h"
#include "znlspbuiltin.h"
#include "znlspexporteng.h"
#include "znlspplugin.h"
#include "znlspreactor.h"

namespace {

ZnLspPluginApi* g_api = nullptr;
int g_objectsAlive = 0;
const int kOwner = 0;

// A module's own kind of value standing for a drawing object.
class Gadget : public ZnLspForeignObject {
public:
    explicit Gadget(int id) : m_id(id) { ++g_objectsAlive; }
    ~Gadget() override { --g_objectsAlive; }
    const char* typeName() const override { return "GADGET"; }
    std::string print(bool) const override { return "#<Gadget " + std::to_string(m_id) + ">"; }
    bool equal(const ZnLspForeignObject& o) const override { return static_cast<const Gadget&>(o).m_id == m_id; }

private:
    int m_id;
};

// (test-quote a b): its argument forms unevaluated, as a list.
ZnLspValue testQuote(ZnLspCall& call) {
    std::vector<ZnLspValue> forms;
    for (size_t i = 0; i < call.argCount(); ++i) forms.push_back(call.arg(i));
    return g_api->makeList(forms);
}

// (test-gadget n)
ZnLspValue testGadget(ZnLspCall& call) {
    int64_t n = 0;
    if (!g_api->integerValue(call.arg(0), n)) {
        call.failType(2, call.arg(0));
        return ZnLspValue();
    }
    return g_api->makeForeign(new Gadget(int(n)));
}

class PluginApi : public ::testing::Test {
protected:
    void SetUp() override {
        ZnLspReactorRegistry::init();   // as the module entry does
        g_api = ZnLspExportEng::instance().getPluginApi();
        doc = jdDocManager()->createDocument(L"Plugin1.dwg");
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
    }
    void TearDown() override {
        g_api->unregisterModule(&kOwner);
        ZnLspExportEng::shutdown();
        while (jdDocManager()->documentCount() > 0)
            jdDocManager()->destroyDocument(jdDocManager()->documentAt(jdDocManager()->documentCount() - 1));
        jdhostResetOutputSink();
    }
    std::string eval(const wchar_t* text) {
        out.clear();
        resbuf* rb = nullptr;
        ZnLspExportEng::instance().evalText(text, &rb);
        jdutRelRb(rb);
        std::string r = out;
        while (!r.empty() && r.front() == '\n') r.erase(0, 1);
        while (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    }

    JdApDocument* doc = nullptr;
    std::string out;
};

TEST_F(PluginApi, SpecialFormsAndFunctionsOnTheBoard) {
    ASSERT_NE(g_api, nullptr);
    ASSERT_TRUE(g_api->registerSpecialForm("test-quote", testQuote, nullptr, &kOwner));
    ASSERT_TRUE(g_api->registerFunction("test-gadget", testGadget, 1, 1, nullptr, &kOwner));
    EXPECT_FALSE(g_api->registerFunction("", testGadget, 0, 0, nullptr, &kOwner));
    eval(L"(vl-load-com)");
    // A form headed by the special form's name gets its forms unevaluated.
    EXPECT_EQ(eval(L"(test-quote (+ 1 2) x)"), "((+ 1 2) X)");
    EXPECT_EQ(eval(L"(test-gadget)"), "; 错误: 参数太少");
    EXPECT_EQ(eval(L"(test-gadget \"x\")"), "; 错误: 参数类型错误: fixnump: \"x\"");
    // A module's object: printed, typed, compared, kept from other drawings.
    EXPECT_EQ(eval(L"(setq g (test-gadget 7))"), "#<Gadget 7>");
    EXPECT_EQ(eval(L"(list (type g) (equal g (test-gadget 7)) (eq g (test-gadget 7)) (equal g (test-gadget 8)))"),
              "(GADGET T nil nil)");
    EXPECT_EQ(eval(L"(vl-bb-set 'gg g)"), "; 错误: 不能在文档之间传递的值: #<Gadget 7>");
    eval(L"(setq g nil)");
    EXPECT_EQ(g_objectsAlive, 0);
    // Withdrawn, the functions still held fail cleanly.
    eval(L"(setq f test-gadget)");
    g_api->unregisterModule(&kOwner);
    EXPECT_EQ(eval(L"(f 1)"), "; 错误: ADS 请求错误");
}

TEST_F(PluginApi, ReactorValues) {
    ZnLspExportEng::instance().getDocEnv(doc);
    ZnLspEnv* env = ZnLspExportEng::instance().currentEnv();
    ASSERT_NE(env, nullptr);
    // A value without record.
    ZnLspRef<znvlrobjectnode> none(new znvlrobjectnode(nullptr));
    EXPECT_EQ(znPrinted(none.get(), true), "<VLR nil>");
    EXPECT_EQ(none->getReactorType(), -1);

    // An active reactor lives without any value of it; removed, it goes with
    // its last value.
    ZnLspRef<znvlrobjectnode> r(new znvlrobjectnode(VLR_COMMAND, *env));
    ZnLspReactorImp* imp = r->imp();
    r.reset();
    ASSERT_EQ(ZnLspReactorRegistry::reactorsOf(env, VLR_COMMAND).size(), 1u);
    {
        ZnLspRef<znvlrobjectnode> again(new znvlrobjectnode(imp));
        imp->AddRef();
        again->setActive(false);
        EXPECT_FALSE(again->isActive());
    }
    EXPECT_TRUE(ZnLspReactorRegistry::reactorsOf(env, VLR_COMMAND).empty());

    // A drawing closed takes its reactors' host attachments with it.
    ZnLspRef<znvlrobjectnode> kept(new znvlrobjectnode(VLR_ACDB, *env));
    EXPECT_TRUE(kept->isActive());
    ZnLspExportEng::instance().removeDocData(doc);
    EXPECT_FALSE(kept->isActive());
    EXPECT_EQ(kept->getEnv(), nullptr);
}

}  // namespace
