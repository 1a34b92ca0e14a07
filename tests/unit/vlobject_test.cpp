// The drawing-resident engine object: its values, text and module name go
// through the drawing file and come back alike (and the independent DXF
// library reads the file without complaint), values that cannot live in a
// drawing are refused with nothing written, and damaged group lists are
// refused without changing the object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ezdxf_support.h"
#include "jdads.h"
#include "jdapdoc.h"
#include "jddb.h"
#include "jddbdatabase.h"
#include "jddocfile.h"
#include "jdhost.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlspvlobject.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with the object class registered, one document named Vlo.dwg, an initialised
// document environment and a temporary folder for this process. TearDown undoes these steps in
// reverse order, so every document a test opens exists only while the class is registered.
class VlObject : public ::testing::Test {
protected:
    void SetUp() override {
        ZnLspVlObject::registerClass();
        doc = jdDocManager()->createDocument(L"Vlo.dwg");
        env->InitEnv(nullptr);
        // The process id in the folder name keeps test processes running at once from sharing, or
        // removing, each other's files.
        dir = fs::temp_directory_path() / ("ravn-vlo-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    // The environment is released before any document is destroyed. Documents are destroyed from
    // the last index down, which keeps the index valid as the count shrinks and also takes
    // documents a test opened itself, such as Other.dwg.
    void TearDown() override {
        env->Release();
        while (jdDocManager()->documentCount() > 0)
            jdDocManager()->destroyDocument(jdDocManager()->documentAt(jdDocManager()->documentCount() - 1));
        ZnLspVlObject::unregisterClass();
        fs::remove_all(dir);
    }
    // Evaluates the text in the fixture's environment inside a stack scope and hands the result
    // back in a ZnLspNodeRef. A failed evaluation records a non-fatal failure naming the text and
    // returns the empty reference.
    ZnLspNodeRef value(const char* text) {
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(text), *env, err));
        EXPECT_TRUE(v) << text;
        return v;
    }
    std::string printed(const ZnLspNode* v) { return v->valueToString(true).bytes(); }

    JdApDocument* doc = nullptr;
    // Allocated with new and given up with Release in TearDown, never deleted.
    ZnLspDocEnv* env = new ZnLspDocEnv();
    fs::path dir;
};

// Everything but the entity name, which is compared by what it names.
const char* const kValues =
    "(list 1 -2.5 \"two\nlines ^J ^\" 'sym t nil '(a (b . c) (1 2 . 3) \"s\" nil) 4000000000 (entlast))";
// Expected printed form of kValues without its last element, the entity name, and without the
// closing parenthesis, which the test appends. Symbols print upper case, the newline prints as \n
// and the caret sequences stay literal.
const char* const kPrinted = "(1 -2.5 \"two\\nlines ^J ^\" SYM T nil (A (B . C) (1 2 . 3) \"s\" nil) 4000000000";

TEST_F(VlObject, RoundTripThroughTheDrawingFile) {
    // Makes a LINE so that (entlast) in kValues yields an entity name to store.
    value("(entmake '((0 . \"LINE\") (10 0 0 0) (11 1 1 0)))");
    ZnLspVlObject obj;
    ASSERT_TRUE(obj.setValuesFromList(value(kValues).get()));
    const JdString text(L"(defun cb (r) r)\n; 第二行");
    obj.setText(text);
    obj.setModuleName(L"MYAPP");

    jds_name dict, made;
    // The flag is true here and false at the lookup in the reopened document.
    ASSERT_EQ(ZnLspVlObject::namedDictionary(L"VL-REACTORS", true, dict), JdNormal);
    ASSERT_EQ(obj.append(dict, L"R1", made), JdNormal);
    const fs::path file = dir / "vlo.dxf";
    std::wstring error;
    ASSERT_EQ(jdhostSaveDrawing(doc, file.wstring(), error), JdNormal);

    std::string out;
    ASSERT_EQ(doc->database()->writeDxfString(out), JdNormal);
    // Checks the class record, then the object's own groups. Group 91 holds the text length. Group
    // 92 holds 9, the number of values in kValues: 1, -2.5, the string, sym, t, nil, the quoted
    // list, 4000000000 and the entity name.
    EXPECT_NE(out.find("CLASS\r\n  1\r\nVLO - VL - X\r\n  2\r\nvlo_VL_x\r\n  3\r\nVORNE_VL\r\n"), std::string::npos);
    EXPECT_NE(out.find("100\r\nvlo_VL_x\r\n 90\r\n-64512\r\n 91\r\n" + std::to_string(text.length()) + "\r\n 92\r\n9\r\n"),
              std::string::npos);

    // Another document reads the file: the object comes back alike.
    JdApDocument* other = jdDocManager()->createDocument(L"Other.dwg");
    // The file is read into a second document; `dict` is overwritten with that document's
    // dictionary.
    ASSERT_EQ(jdhostOpenDrawing(other, file.wstring(), error), JdNormal);
    ASSERT_EQ(ZnLspVlObject::namedDictionary(L"VL-REACTORS", false, dict), JdNormal);
    resbuf* entry = jddbDictSearch(dict, L"R1", 0);
    ASSERT_NE(entry, nullptr);
    // The two parts of the entity name are copied out before the result buffer is freed.
    jds_name back = {entry->resval.rlname[0], entry->resval.rlname[1]};
    jdutRelRb(entry);
    ZnLspVlObject read;
    ASSERT_TRUE(read.load(back, *env));
    EXPECT_EQ(read.text(), text);
    EXPECT_EQ(read.moduleName(), JdString(L"MYAPP"));
    // LOADED exposes the read values to the expressions checked below.
    env->SetSymbolValue("LOADED", read.valuesAsList());
    // Reverse, cdr, reverse drops the last element, the entity name, leaving what kPrinted
    // describes.
    EXPECT_EQ(printed(value("(reverse (cdr (reverse loaded)))").get()), std::string(kPrinted) + ")");
    // The entity name is checked by what it names: entget on it gives group 0 "LINE".
    EXPECT_EQ(printed(value("(cdr (assoc 0 (entget (last loaded))))").get()), "\"LINE\"");
    EXPECT_EQ(printed(value("(eq (nth 3 loaded) 'sym)").get()), "T");   // interned in the reader's board

    // Without ezdxf the test is reported as skipped, after every engine check above has already
    // run.
    if (!ezdxf_support::available()) GTEST_SKIP() << "ezdxf missing: the file is not audited";
    const std::string summary = ezdxf_support::runScript("vl_objects.py", file.string());
    EXPECT_NE(summary.find("\"audit_errors\": []"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"class\": [\"VLO - VL - X\", \"vlo_VL_x\", \"VORNE_VL\"]"), std::string::npos) << summary;
    // Group 340, the entity reference, follows 92 directly, so the values are written starting
    // from the last one.
    EXPECT_NE(summary.find("[[100, \"vlo_VL_x\"], [90, -64512], [91, " + std::to_string(text.length()) + "], [92, 9], [340, "),
              std::string::npos) << summary;   // the last value first
    EXPECT_NE(summary.find("[1, \"MYAPP\"]]"), std::string::npos) << summary;
}

// Values survive without a text; an object with neither writes no count.
TEST_F(VlObject, ValuesWithoutTextAndEmptyObjects) {
    ZnLspVlObject obj;
    ASSERT_TRUE(obj.setValuesFromList(value("'(1 2)").get()));
    ZnLspVlObject back;
    resbuf* chain = obj.toChain();
    ASSERT_TRUE(back.fromChain(chain, *env));
    jdutRelRb(chain);
    EXPECT_EQ(printed(ZnLspNodeRef(back.valuesAsList()).get()), "(1 2)");

    ZnLspVlObject empty;
    // An object with no values and no text still yields a chain that fromChain accepts, and its
    // values read back as nil.
    chain = empty.toChain();
    int groups = 0;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) ++groups;
    EXPECT_EQ(groups, 4);   // type, marker, 90, 91
    EXPECT_TRUE(back.fromChain(chain, *env));
    EXPECT_EQ(printed(ZnLspNodeRef(back.valuesAsList()).get()), "nil");
    jdutRelRb(chain);
}

// Replacing files the new object under the same key; removing takes it out.
TEST_F(VlObject, ReplaceAndRemove) {
    jds_name dict, first, second;
    ASSERT_EQ(ZnLspVlObject::namedDictionary(L"VL-REACTORS", true, dict), JdNormal);
    ZnLspVlObject obj;
    obj.setText(L"one");
    // replace on an absent key files the object just as append would.
    ASSERT_EQ(obj.replace(dict, L"R", first), JdNormal);   // nothing there yet: filed
    obj.setText(L"two");
    ASSERT_EQ(obj.replace(dict, L"R", second), JdNormal);
    // Only the filed object goes into the file.
    const auto objectsInFile = [this] {
        std::string out;
        EXPECT_EQ(doc->database()->writeDxfString(out), JdNormal);
        const std::string record = "  0\r\nVLO - VL - X\r\n";
        size_t n = 0;
        for (size_t at = out.find(record); at != std::string::npos; at = out.find(record, at + 1)) ++n;
        return n;
    };
    // After two replaces under "R", only one object record remains, so the first object is no
    // longer written.
    EXPECT_EQ(objectsInFile(), 1u);
    ZnLspVlObject read;
    ASSERT_TRUE(read.load(second, *env));
    EXPECT_EQ(read.text(), JdString(L"two"));
    // A built-in function cannot be stored, so the replace below fails; loading `second` again
    // shows the filed entry is unchanged.
    ASSERT_TRUE(obj.setValuesFromList(value("(list car)").get()));
    EXPECT_EQ(obj.replace(dict, L"R", first), JdRejected);   // the entry stays as it was
    ASSERT_TRUE(read.load(second, *env));

    EXPECT_EQ(ZnLspVlObject::remove(dict, L"R"), JdNormal);
    EXPECT_EQ(jddbDictSearch(dict, L"R", 0), nullptr);
    EXPECT_EQ(objectsInFile(), 0u);
    // Nothing is filed under "R" any more, so a second remove reports JdError.
    EXPECT_EQ(ZnLspVlObject::remove(dict, L"R"), JdError);
}

TEST_F(VlObject, ValuesThatCannotLiveInADrawingAreRefused) {
    jds_name dict, made;
    ASSERT_EQ(ZnLspVlObject::namedDictionary(L"VL-REACTORS", true, dict), JdNormal);
    // A built-in function, a lambda two lists deep and a selection set: toChain gives null for
    // each, and append leaves no dictionary entry.
    for (const char* text : {"(list car)", "(list '(1 2) (list 3 (lambda () 1)))", "(list (ssadd))"}) {
        ZnLspVlObject obj;
        ASSERT_TRUE(obj.setValuesFromList(value(text).get()));
        EXPECT_EQ(obj.toChain(), nullptr) << text;
        EXPECT_EQ(obj.append(dict, L"BAD", made), JdRejected) << text;
        EXPECT_EQ(jddbDictSearch(dict, L"BAD", 0), nullptr) << text;
    }
    // A key already taken: the second object is not left in the file.
    ZnLspVlObject obj;
    // An object with neither values nor text can still be appended.
    ASSERT_EQ(obj.append(dict, L"K", made), JdNormal);
    jds_name second;
    EXPECT_EQ(obj.append(dict, L"K", second), JdRejected);
    std::string out;
    ASSERT_EQ(doc->database()->writeDxfString(out), JdNormal);
    // One record in the output means the refused second append left nothing behind.
    const size_t first = out.find("  0\r\nVLO - VL - X\r\n");
    EXPECT_EQ(out.find("  0\r\nVLO - VL - X\r\n", first + 1), std::string::npos);
    // A dotted pair is not accepted as a list of values.
    EXPECT_FALSE(obj.setValuesFromList(value("'(1 . 2)").get()));
}

// Damaged group lists: each edit of a good list is refused and the object
// keeps what it had.
TEST_F(VlObject, DamagedGroupListsAreRefused) {
    // Three values and the three-character text "abc". Each edit changes one group in a fresh
    // chain of this object; for example, group 91 set to 5 no longer matches length 3.
    ZnLspVlObject good;
    ASSERT_TRUE(good.setValuesFromList(value("'(1 (2 3) \"x\")").get()));
    good.setText(L"abc");
    struct Edit {
        const char* what;
        int code;
        int32_t value;
    } edits[] = {
        {"another format mark", 90, 1},
        {"a text length that does not match", 91, 5},
        {"more values than given", 92, 9},
        {"a negative count", 92, -1},
        {"a list longer than given", 95, 7},
        {"a negative list length", 95, -2},
    };
    for (const Edit& e : edits) {
        // Only the first group carrying the edit's code is changed; for 95 that is the length of
        // the list (2 3).
        resbuf* chain = good.toChain();
        for (resbuf* rb = chain; rb; rb = rb->rbnext)
            if (rb->restype == e.code) {
                rb->resval.rlong = e.value;
                break;
            }
        // Starting from "kept" makes a partly applied read show up as a changed text.
        ZnLspVlObject obj;
        obj.setText(L"kept");
        EXPECT_FALSE(obj.fromChain(chain, *env)) << e.what;
        EXPECT_EQ(obj.text(), JdString(L"kept")) << e.what;
        jdutRelRb(chain);
    }

    // Nesting beyond the limit (a crafted file) is refused, not recursed.
    for (const int depth : {10, ZnLspVlObject::kMaxDepth + 5}) {
        // Builds the chain by hand: the four groups of an empty object, a count of one value, then
        // `depth` groups of 95, each announcing a list of one element, ending with one 40 group as
        // the innermost element.
        resbuf* chain = ZnLspVlObject().toChain();   // type, marker, 90, 91
        resbuf* tail = chain;
        while (tail->rbnext) tail = tail->rbnext;
        tail = tail->rbnext = jdutNewRb(92);
        tail->resval.rlong = 1;
        for (int i = 0; i < depth; ++i) {
            tail = tail->rbnext = jdutNewRb(95);
            tail->resval.rlong = 1;
        }
        tail = tail->rbnext = jdutNewRb(40);
        ZnLspVlObject obj;
        // Depth 10 reads; kMaxDepth + 5 must be refused.
        EXPECT_EQ(obj.fromChain(chain, *env), depth <= ZnLspVlObject::kMaxDepth) << depth;
        jdutRelRb(chain);
    }
}

}  // namespace
