// Object value nodes: file values sharing one stream, entity-name identity
// and comparison, selection-set payload lifetime (the host set is freed
// exactly once), printed forms and the refusal to cross documents.
#include "jdhost.h"
#include "jdss.h"
#include "znlsperror.h"
#include "znlspobject.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const JdString& s) { return s.toUtf8(); }
std::string printed(const ZnLspNode* n, bool quoted = true) { return n->valueToString(quoted).bytes(); }

// A fresh file name in the temporary folder.
std::string tempName(const char* stem) {
    // TMPDIR is used when it is set and not empty; otherwise /tmp.
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    // mkstemp fills in the XXXXXX in place and creates the file. The descriptor is closed at once
    // because only the name is needed; the file stays on disk, so the tests remove it.
    int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
}

// The result of every comparison selector of `left` against `right`, as a
// string of 7 characters: 1 true, 0 false, E false with error 4172.
std::string compareAll(const ZnLspNode* left, const ZnLspNode* right) {
    std::string out;
    // Walks the selectors in the order = /= < > <= >= EQUAL, which relies on CMP_EQ to CMP_EQUAL
    // being consecutive.
    for (int k = CMP_EQ; k <= CMP_EQUAL; ++k) {
        ZnLspErrorObjectNode err;
        bool r = left->Compare(compare_type(k), right, err, 0.0);
        // '?' marks any other error, or an error reported with a true result, so such an outcome
        // can never match an expected string.
        out += !err.IsOk() ? (err.code() == ERR_BAD_COMPARE_ARG && !r ? 'E' : '?') : (r ? '1' : '0');
    }
    return out;
}

TEST(ObjectNodes, FileClosedThroughOneCopyIsClosedForAll) {
    const std::string path = tempName("ravn-objnode");
    // openFile returns a payload holding the open stream; createFileHandleNode wraps it in a value
    // node.
    ZnLspFileHandleData* data = ZnLspFileHandleData::openFile(ZnLspString(path.c_str()), FILE_MODE_WRITE);
    ASSERT_NE(data, nullptr);
    ZnLspNodeRef a(ZnLspNode::createFileHandleNode(data));
    // deepCloneItem(false) gives a second node sharing the payload, so both hold the same FILE*.
    // The CloneItem result compares = to a, which under the rule noted below means the same node.
    ZnLspNodeRef b(a->deepCloneItem(false));
    ZnLspNodeRef same(a->CloneItem());
    auto* fa = asFileNode(a.get());
    auto* fb = asFileNode(b.get());
    ASSERT_TRUE(fa && fb);
    EXPECT_STREQ(a->typeName(), "FILE");
    EXPECT_EQ(printed(b.get()), "#<file \"" + path + "\">");
    EXPECT_EQ(printed(b.get(), false), "#<file " + path + ">");
    EXPECT_EQ(fb->GetFileHandle(), fa->GetFileHandle());
    EXPECT_EQ(fb->getOpenMode(), FILE_MODE_WRITE);

    // Identity: = is the same node, EQUAL the same file; orderings fail.
    EXPECT_EQ(compareAll(a.get(), same.get()), "10EEEE1");
    EXPECT_EQ(compareAll(a.get(), b.get()), "01EEEE1");
    ZnLspNodeRef nil(ZnLspNode::quickCreateNilNode());
    // Against nil a file value orders above it, the way numbers do: /=, > and >= are true, and =,
    // <, <= and EQUAL are false, with no error.
    EXPECT_EQ(compareAll(a.get(), nil.get()), "0101010");
    ZnLspErrorObjectNode cmpErr;
    a->Compare(CMP_LT, b.get(), cmpErr, 0.0);
    EXPECT_EQ(utf8(cmpErr.messageText()),
              "用于比较的参数类型不正确: #<file \"" + path + "\"> #<file \"" + path + "\">");

    // A file open for writing may not be read.
    ZnLspErrorObjectNode err;
    EXPECT_TRUE(fb->isWriteEnable(&err));
    // Without an error object the refusal is only the false result.
    EXPECT_FALSE(fb->isReadEnable(nullptr));
    EXPECT_FALSE(fb->isReadEnable(&err));
    EXPECT_EQ(err.code(), ERR_BAD_ARG_TYPE);
    EXPECT_EQ(utf8(err.messageText()), "参数类型错误: FILE #<file \"" + path + "\">");

    // The descriptor is saved before closing so that fcntl can later show it is really closed
    // (F_GETFD returns -1).
    const int fd = fileno(fa->GetFileHandle());
    // Closing through fa affects fb too, since they share the payload: fb prints as internal, its
    // handle is null and its mode is CLOSED.
    fa->closeFile();
    EXPECT_EQ(printed(b.get()), "#<file internal>");
    EXPECT_EQ(printed(b.get(), false), "#<file internal>");
    EXPECT_EQ(fb->GetFileHandle(), nullptr);
    EXPECT_EQ(fb->getOpenMode(), FILE_MODE_CLOSED);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    fb->closeFile();   // closing again is harmless
    // After closing, the two nodes still compare EQUAL, as they did while open.
    EXPECT_EQ(compareAll(a.get(), b.get()), "01EEEE1");

    for (bool writing : {false, true}) {
        ZnLspErrorObjectNode closed;
        // Once closed, the file refuses both reading and writing with ERR_MESSAGE and the
        // stream-closed text.
        EXPECT_FALSE(writing ? fb->isWriteEnable(&closed) : fb->isReadEnable(&closed));
        EXPECT_EQ(closed.code(), ERR_MESSAGE);
        EXPECT_EQ(utf8(closed.messageText()), "字符流已关闭: #<file internal>");
    }
    std::remove(path.c_str());
}

TEST(ObjectNodes, FilePayloadClosesWithLastValue) {
    const std::string path = tempName("ravn-objnode");
    ZnLspFileHandleData* data = ZnLspFileHandleData::openFile(ZnLspString(path.c_str()), FILE_MODE_READ);
    ASSERT_NE(data, nullptr);
    ZnLspNodeRef a(ZnLspNode::createFileHandleNode(data));
    // b shares a's payload, so resetting a leaves the descriptor open; the stream closes only when
    // b, the last holder, is reset.
    ZnLspNodeRef b(a->deepCloneItem(false));
    const int fd = fileno(asFileNode(a.get())->GetFileHandle());
    EXPECT_TRUE(asFileNode(b.get())->isReadEnable(nullptr));
    a.reset();
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    EXPECT_TRUE(asFileNode(b.get())->isReadEnable(nullptr));
    b.reset();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    std::remove(path.c_str());

    // Refused opens give no payload.
    EXPECT_EQ(ZnLspFileHandleData::openFile(ZnLspString(""), FILE_MODE_READ), nullptr);
    EXPECT_EQ(ZnLspFileHandleData::openFile(ZnLspString("/nonexistent-dir/x"), FILE_MODE_READ), nullptr);
    EXPECT_EQ(ZnLspFileHandleData::openFile(ZnLspString(path.c_str()), FILE_MODE_CLOSED), nullptr);
    EXPECT_EQ(ZnLspFileHandleData::openFile(ZnLspString(path.c_str()), FileAccessMode(4)), nullptr);

    // A node may wrap a null payload; it reports FILE_MODE_NONE, which is a different mode from
    // CLOSED.
    ZnLspNodeRef empty(ZnLspNode::createFileHandleNode(nullptr));
    EXPECT_EQ(printed(empty.get()), "#<file internal>");
    EXPECT_EQ(asFileNode(empty.get())->getOpenMode(), FILE_MODE_NONE);
}

TEST(ObjectNodes, EntityNameComparison) {
    // Only the first long differs between n1 and n2. The printed form shows its low 32 bits in
    // hex: 0x12347ff0abcd prints as 7ff0abcd.
    const long n1[2] = {0x12347ff0abcdL, 0x99};
    const long n1again[2] = {0x12347ff0abcdL, 0x99};
    const long n2[2] = {0x12347ff0abceL, 0x99};
    ZnLspNodeRef a(ZnLspNode::createEntityNameNode(n1));
    ZnLspNodeRef a2(ZnLspNode::createEntityNameNode(n1again));
    ZnLspNodeRef shared(ZnLspNode::createEntityNameNode(static_cast<const ZnLspEnityNode*>(asEntityNode(a.get()))));
    ZnLspNodeRef c(ZnLspNode::createEntityNameNode(n2));
    // No argument and a null pointer both give an empty name, which prints as the empty string.
    ZnLspNodeRef none(ZnLspNode::createEntityNameNode());
    ZnLspNodeRef zero(ZnLspNode::createEntityNameNode(static_cast<const long*>(nullptr)));
    ZnLspNodeRef nil(ZnLspNode::quickCreateNilNode());
    ZnLspNodeRef five(ZnLspNode::createNumberNode(5));

    EXPECT_STREQ(a->typeName(), "ENAME");
    EXPECT_EQ(printed(a.get()), "<图元名: 7ff0abcd>");
    EXPECT_EQ(printed(none.get()), "");
    EXPECT_EQ(asEntityNode(shared.get())->entityData(), asEntityNode(a.get())->entityData());

    // Unlike files, two separate entity nodes with the same name are =. An empty name behaves like
    // nil: against nil it is =, <=, >= and EQUAL, with no error.
    const struct {
        const char* what;
        const ZnLspNode* left;
        const ZnLspNode* right;
        const char* expect;   // = /= < > <= >= EQUAL
    } cases[] = {
        {"same name, two nodes", a.get(), a2.get(), "10EEEE1"},
        {"shared payload", a.get(), shared.get(), "10EEEE1"},
        {"different names", a.get(), c.get(), "01EEEE0"},
        {"name against nil", a.get(), nil.get(), "0101010"},
        {"empty against nil", none.get(), nil.get(), "1000111"},
        {"empty payload against nil", zero.get(), nil.get(), "1000111"},
        {"two empty names", none.get(), zero.get(), "10EEEE1"},
        {"empty against a name", none.get(), a.get(), "01EEEE0"},
        {"name against a number", a.get(), five.get(), "01EEEE0"},
    };
    for (const auto& t : cases) EXPECT_EQ(compareAll(t.left, t.right), t.expect) << t.what;

    // The long*& overload points view into the node's stored name. The array overload copies it
    // out, writing zeros for an empty name.
    long* view = nullptr;
    long copy[2] = {1, 1};
    EXPECT_TRUE(a->isEntityp(view, nullptr));
    EXPECT_EQ(view[0], n1[0]);
    EXPECT_TRUE(none->isEntityp(copy, nullptr));
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[1], 0);
    ZnLspErrorObjectNode err;
    EXPECT_FALSE(five->isEntityp(copy, &err));
    EXPECT_EQ(err.code(), ERR_BAD_ARG_TYPE);
    EXPECT_EQ(utf8(err.messageText()), "参数类型错误: lentityp 5");

    // Naming an entity payload that already has a name is an internal fault.
    const size_t asserts = jdhostAssertCount();
    asEntityNode(zero.get())->entityData()->SetEntity(n2);
    EXPECT_EQ(jdhostAssertCount(), asserts);
    asEntityNode(zero.get())->entityData()->SetEntity(n1);
    EXPECT_EQ(jdhostAssertCount(), asserts + 1);
    EXPECT_EQ(compareAll(zero.get(), a.get()), "10EEEE1");
}

TEST(ObjectNodes, SelectionSetFreedOnceWithLastValue) {
    const long name[2] = {0x5a5a0001L, 7};
    const long other[2] = {0x5a5a0002L, 7};
    // The free count is kept per name, and each test uses its own names, so this count starts at
    // zero.
    ASSERT_EQ(jdhostSSFreeCount(name), 0u);
    {
        ZnLspNodeRef a(ZnLspNode::createPicksetNode(name));
        // The deep clone and byNode both share a's payload: a and deep compare =, which for
        // selection sets means the same payload.
        ZnLspNodeRef deep(a->deepCloneItem(true));
        ZnLspNodeRef byNode(ZnLspNode::createPicksetNode(static_cast<const ZnLspSelectionSetNode*>(asPicksetNode(a.get()))));
        EXPECT_STREQ(a->typeName(), "PICKSET");
        EXPECT_EQ(printed(a.get()), "<Selection set: 5a5a0001>");
        EXPECT_EQ(compareAll(a.get(), deep.get()), "10EEEE1");

        // Two of the three holders are gone, but byNode still holds the payload, so nothing is
        // freed.
        a.reset();
        deep.reset();
        EXPECT_EQ(jdhostSSFreeCount(name), 0u);
        // Renaming to the name held changes nothing; a new name drops the
        // payload, which frees the old set.
        auto* ss = asPicksetNode(byNode.get());
        ZnLspSelectionSetData* before = ss->picksetData();
        ss->SetPickSet(name);
        EXPECT_EQ(ss->picksetData(), before);
        EXPECT_EQ(jdhostSSFreeCount(name), 0u);
        // byNode is the last holder, so swapping the payload frees name's set once; the new set is
        // not freed yet.
        ss->SetPickSet(other);
        EXPECT_EQ(jdhostSSFreeCount(name), 1u);
        EXPECT_EQ(jdhostSSFreeCount(other), 0u);
        EXPECT_EQ(ss->picksetData()->ssName(), other[0]);
    }
    // Leaving the scope releases byNode, which frees other; name stays at one, so it was freed
    // exactly once.
    EXPECT_EQ(jdhostSSFreeCount(name), 1u);
    EXPECT_EQ(jdhostSSFreeCount(other), 1u);

    // An empty selection set frees nothing.
    const long empty[2] = {0, 0};
    // Both the default and the {0, 0} name produce empty sets, and releasing them frees nothing.
    ZnLspNodeRef(ZnLspNode::createPicksetNode()).reset();
    ZnLspNodeRef(ZnLspNode::createPicksetNode(empty)).reset();
    EXPECT_EQ(jdhostSSFreeCount(empty), 0u);
}

TEST(ObjectNodes, SelectionSetComparison) {
    const long name[2] = {0x5a5a0003L, 7};
    const long other[2] = {0x5a5a0004L, 7};
    ZnLspNodeRef a(ZnLspNode::createPicksetNode(name));
    ZnLspNodeRef b(ZnLspNode::createPicksetNode(name));
    ZnLspNodeRef c(ZnLspNode::createPicksetNode(other));
    ZnLspNodeRef nil(ZnLspNode::quickCreateNilNode());
    ZnLspNodeRef five(ZnLspNode::createNumberNode(5));
    // = is the same payload, EQUAL the same name.
    EXPECT_EQ(compareAll(a.get(), b.get()), "01EEEE1");
    EXPECT_EQ(compareAll(a.get(), c.get()), "01EEEE0");
    EXPECT_EQ(compareAll(a.get(), nil.get()), "0101010");
    EXPECT_EQ(compareAll(a.get(), five.get()), "01EEEE0");
    ZnLspErrorObjectNode err;
    a->Compare(CMP_GT, c.get(), err, 0.0);
    // The error text lists both operands in their printed form, left then right.
    EXPECT_EQ(utf8(err.messageText()), "用于比较的参数类型不正确: <Selection set: 5a5a0003> <Selection set: 5a5a0004>");
}

TEST(ObjectNodes, ObjectValuesNeverCrossDocuments) {
    const long name[2] = {0xbeefL, 0};
    ZnLspNodeRef values[] = {
        ZnLspNodeRef(ZnLspNode::createFileHandleNode(nullptr)),
        ZnLspNodeRef(ZnLspNode::createEntityNameNode(name)),
        ZnLspNodeRef(ZnLspNode::createPicksetNode(static_cast<const long*>(nullptr))),
    };
    const char* forms[] = {"#<file internal>", "<图元名: beef>", "<Selection set: 0>"};
    // Each object kind refuses export. isCanExport just returns false, while isDocExport records
    // ERR_MESSAGE followed by the value's printed form; a null selection-set payload prints as 0.
    for (size_t i = 0; i < 3; ++i) {
        ZnLspErrorObjectNode err;
        EXPECT_FALSE(values[i]->isCanExport(nullptr));
        EXPECT_FALSE(values[i]->isDocExport(&err));
        EXPECT_EQ(err.code(), ERR_MESSAGE);
        EXPECT_EQ(utf8(err.messageText()), std::string("不能在文档之间传递的值: ") + forms[i]);
    }
}

}  // namespace
