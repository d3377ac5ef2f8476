// Paths in both styles, URLs, files, folders, descriptors, and the executable's folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"

using namespace qov;

namespace {

std::string FilesText(const VFilePath& inPath, FilePathStyle inStyle)
{
    return inPath.GetPath(inStyle).ToUTF8();
}

// A fresh folder under /tmp, removed at the end.
class FilesTempFolder {
public:
    FilesTempFolder()
    {
        char name[] = "/tmp/zq-files-XXXXXX";
        fPosix = ::mkdtemp(name) ? std::string(name) + "/" : std::string();
    }
    ~FilesTempFolder() { std::filesystem::remove_all(fPosix); }
    VFilePath Path() const { return VFilePath(VString(fPosix), FPS_POSIX); }
    std::string fPosix;
};

}  // namespace

TEST(FilesTest, StyleMappingBothWays)
{
    struct Case {
        const char* posix;
        const char* system;
    };
    const Case cases[] = {
        {"/home/ann/report.txt", "home:ann:report.txt"},
        {"/tmp/dir/", "tmp:dir:"},
        {"/a/b:c/d", "a:b/c:d"},           // ":" inside a POSIX name
        {"/x/2024:01:02.log", "x:2024/01/02.log"},
        {"/v/\xC3\xA9t\xC3\xA9/", "v:\xC3\xA9t\xC3\xA9:"},
        {"/top", "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix);
        VFilePath fromPosix(VString(c.posix), FPS_POSIX);
        EXPECT_EQ(FilesText(fromPosix, FPS_SYSTEM), c.system);
        VFilePath fromSystem(VString(c.system), FPS_SYSTEM);
        EXPECT_EQ(FilesText(fromSystem, FPS_POSIX), c.posix);
        EXPECT_EQ(fromPosix, fromSystem);
    }
    // A name with "/" in the system style is a name with ":" on disk, and back.
    VFilePath odd(VString("data:a/b.txt"), FPS_SYSTEM);
    VString name;
    odd.GetName(name);
    EXPECT_EQ(name.ToUTF8(), "a:b.txt");
    EXPECT_EQ(FilesText(VFilePath(VString("/"), FPS_POSIX), FPS_SYSTEM), "");
}

TEST(FilesTest, NormalisingRelativeTextsAndRefusedNames)
{
    struct Case {
        const char* text;
        FilePathStyle style;
        const char* posix;   // "" when refused
    };
    const Case cases[] = {
        {"/a/./b//c/../d/", FPS_POSIX, "/a/b/d/"},
        {"/../x", FPS_POSIX, "/x"},
        {"a:b:..:..:..:c:", FPS_SYSTEM, "/c/"},
        {"", FPS_SYSTEM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FilesText(VFilePath(VString(c.text), c.style), FPS_POSIX), c.posix);
    }
    // A relative text names a place below the working folder, as it does for the system calls.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    std::string below = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
    VFilePath working;
    ASSERT_TRUE(VFilePath::GetWorkingFolder(working));
    EXPECT_EQ(FilesText(working, FPS_POSIX), below);
    EXPECT_EQ(FilesText(VFilePath(VString("sub/../rel/file.zqs"), FPS_POSIX), FPS_POSIX), below + "rel/file.zqs");
    EXPECT_EQ(FilesText(VFilePath(VString(":rel:dir:"), FPS_SYSTEM), FPS_POSIX), below + "rel/dir/");

    // What the self-check helper does with RESOURCES_PATH: "/" to ":", appended to the
    // executable's folder text, then a sub-folder.
    VFilePath base(VString("/opt/zq/build/tests/"), FPS_POSIX);
    VString text = base.GetPath(FPS_SYSTEM);
    text.AppendString(VString("..:..:data:"));
    VFilePath resources(text, FPS_SYSTEM);
    resources.ToSubFolder(VString("Localization"));
    EXPECT_EQ(FilesText(resources, FPS_POSIX), "/opt/zq/data/Localization/");

    EXPECT_EQ(FilesText(VFilePath(base, VString(":sub:file.txt"), FPS_SYSTEM), FPS_POSIX), "/opt/zq/build/tests/sub/file.txt");
    EXPECT_EQ(FilesText(VFilePath(base, VString("./x/../y/"), FPS_POSIX), FPS_POSIX), "/opt/zq/build/tests/y/");

    for (const char* bad : {"..", ".", "a/b", ""}) {
        SCOPED_TRACE(bad);
        VFilePath p(base);
        EXPECT_TRUE(p.ToSubFolder(VString(bad)).IsEmpty());   // never a different place
    }
    VFilePath file(VString("/d/archive.tar.gz"), FPS_POSIX);
    VString part;
    file.GetFileName(part, false);
    EXPECT_EQ(part.ToUTF8(), "archive.tar");
    file.GetExtension(part);
    EXPECT_EQ(part.ToUTF8(), "gz");
    EXPECT_TRUE(file.MatchExtension(VString(".GZ")));
    file.SetExtension(VString("zip"));
    EXPECT_EQ(FilesText(file, FPS_POSIX), "/d/archive.tar.zip");
    EXPECT_EQ(FilesText(file.ToParent(), FPS_POSIX), "/d/");
    EXPECT_EQ(FilesText(file.ToParent().ToParent(), FPS_POSIX), "/");
    EXPECT_TRUE(VFilePath(VString("/d/e/f"), FPS_POSIX).IsChildOf(VFilePath(VString("/d/"), FPS_POSIX)));
    EXPECT_FALSE(VFilePath(VString("/de/f"), FPS_POSIX).IsChildOf(VFilePath(VString("/d/"), FPS_POSIX)));
}

TEST(FilesTest, URLsOfPathsAndEncoding)
{
    VFilePath path(VString("/tmp/my file/\xC3\xA9t\xC3\xA9#1:%.txt"), FPS_POSIX);
    VURL url(path);
    VString text;
    url.GetAbsoluteURL(text, true);
    EXPECT_EQ(text.ToUTF8(), "file:///tmp/my%20file/%C3%A9t%C3%A9%231%3A%25.txt");
    url.GetAbsoluteURL(text, false);
    EXPECT_EQ(text.ToUTF8(), "file:///tmp/my file/\xC3\xA9t\xC3\xA9#1:%.txt");
    VFilePath back;
    ASSERT_TRUE(url.GetFilePath(back));
    EXPECT_EQ(back, path);

    EXPECT_TRUE(VURL(VString("file://localhost/a/b/"), true).GetFilePath(back));
    EXPECT_EQ(FilesText(back, FPS_POSIX), "/a/b/");
    EXPECT_FALSE(VURL(VString("file://server/a"), true).GetFilePath(back));
    EXPECT_FALSE(VURL(VString("http://x/a"), true).GetFilePath(back));
    EXPECT_FALSE(VURL(VString("file:///a%2Fb"), true).GetFilePath(back));   // "/" inside a name

    // Plain texts are escaped on the way in; encoded ones keep their escapes.
    VURL(VString("http://h/a b?q=1%"), false).GetAbsoluteURL(text, true);
    EXPECT_EQ(text.ToUTF8(), "http://h/a%20b?q=1%25");
    VURL(VString("http://h/a%20b"), true).GetAbsoluteURL(text, true);
    EXPECT_EQ(text.ToUTF8(), "http://h/a%20b");
    EXPECT_FALSE(VURL(VString("no scheme"), false).IsValid());

    VString segment("a b/\xC3\xA9?");
    VURL::Encode(segment);
    EXPECT_EQ(segment.ToUTF8(), "a%20b/%C3%A9%3F");
    VURL::Decode(segment);
    EXPECT_EQ(segment.ToUTF8(), "a b/\xC3\xA9?");
    EXPECT_TRUE(VURL::_ContainsOnlySafeCharacters(VString("http://h/a%20b?x=1&y=[2]")));
    EXPECT_FALSE(VURL::_ContainsOnlySafeCharacters(VString("http://h/a b")));
    EXPECT_FALSE(VURL::_ContainsOnlySafeCharacters(VString("http://h/%2")));
}

TEST(FilesTest, FilesFoldersAndDescriptors)
{
    StErrorContextInstaller errors(false);
    FilesTempFolder temp;
    ASSERT_FALSE(temp.fPosix.empty());
    VRefPtr<VFolder> root(new VFolder(temp.Path()), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> nested(new VFolder(VFilePath(temp.Path()).ToSubFolder(VString("a")).ToSubFolder(VString("b"))),
                            VRefPtr<VFolder>::AdoptTag{});
    EXPECT_EQ(nested->Create(), VE_FOLDER_NOT_FOUND);   // parent missing
    EXPECT_EQ(nested->CreateRecursive(), VE_OK);
    EXPECT_TRUE(nested->Exists());

    VRefPtr<VFile> file(new VFile(*nested, VString("f:1.txt")), VRefPtr<VFile>::AdoptTag{});
    EXPECT_FALSE(file->Exists());
    errors.Flush();
    VFileDesc* desc = nullptr;
    EXPECT_EQ(file->Open(FA_READ, &desc), VE_FILE_NOT_FOUND);
    VErrorBase* error = errors.GetContext()->GetLast();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetNativeError(), ENOENT);
    VString param;
    error->GetParameter("path", param);
    EXPECT_EQ(param.ToUTF8(), temp.fPosix + "a/b/f:1.txt");

    ASSERT_EQ(file->Open(FA_READ_WRITE, &desc, FO_CreateIfNotFound), VE_OK);
    std::unique_ptr<VFileDesc> open(desc);
    EXPECT_EQ(open->PutData("hello world", 11), VE_OK);
    EXPECT_EQ(open->GetPos(), 11);
    EXPECT_EQ(open->PutData("W", 1, 6), VE_OK);
    char buffer[16] = {};
    VSize read = 0;
    EXPECT_EQ(open->GetData(buffer, 16, sLONG8(0), &read), VE_STREAM_EOF);   // cut at the end
    EXPECT_EQ(std::string(buffer, read), "hello World");
    EXPECT_EQ(open->SetSize(5), VE_OK);
    EXPECT_EQ(open->GetSize(), 5);
    EXPECT_EQ(open->Flush(), VE_OK);
    open.reset();

    VFile* copy = nullptr;
    VFilePath copyPath(root->GetPath());
    copyPath.ToSubFile(VString("copy.txt"));
    ASSERT_EQ(file->CopyTo(copyPath, &copy), VE_OK);
    VRefPtr<VFile> copied(copy, VRefPtr<VFile>::AdoptTag{});
    sLONG8 size = 0;
    EXPECT_EQ(copied->GetSize(&size), VE_OK);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(file->CopyTo(copyPath), VE_FILE_ALREADY_EXISTS);   // no silent replacement
    EXPECT_EQ(copied->Rename(VString("renamed.txt")), VE_OK);
    EXPECT_FALSE(copied->Exists());

    ASSERT_EQ(file->Open(FA_READ, &desc), VE_OK);
    open.reset(desc);
    EXPECT_EQ(open->PutData("x", 1), VE_FILE_CANNOT_WRITE);
    open.reset();

    std::vector<VRefPtr<VFile>> files;
    std::vector<VRefPtr<VFolder>> folders;
    EXPECT_EQ(root->RetainContents(&files, &folders), VE_OK);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(folders.size(), 1u);
    VString name;
    files[0]->GetName(name);
    EXPECT_EQ(name.ToUTF8(), "renamed.txt");

    VRefPtr<VFolder> a(nested->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    EXPECT_EQ(a->Delete(false), VE_FOLDER_CANNOT_DELETE);   // not empty
    EXPECT_EQ(errors.GetContext()->GetLast()->GetNativeError(), ENOTEMPTY);
    EXPECT_EQ(a->Delete(true), VE_OK);
    EXPECT_FALSE(nested->Exists());
    sLONG8 freeBytes = 0, total = 0;
    EXPECT_EQ(root->GetVolumeFreeSpace(&freeBytes, &total), VE_OK);
    EXPECT_GT(total, 0);
}

TEST(FilesTest, ModificationTimeToTheNanosecond)
{
    StErrorContextInstaller errors(false);
    FilesTempFolder temp;
    ASSERT_FALSE(temp.fPosix.empty());
    VRefPtr<VFile> file(new VFile(VFilePath(temp.Path()).ToSubFile(VString("t.txt"))), VRefPtr<VFile>::AdoptTag{});
    VTime time(77);
    sLONG8 nanoseconds = 77;
    EXPECT_EQ(file->GetModificationTime(&time, &nanoseconds), VE_FILE_NOT_FOUND);
    EXPECT_EQ(nanoseconds, 0);
    ASSERT_EQ(file->Create(), VE_OK);

    const struct {
        time_t seconds;
        long nanoseconds;
        sLONG8 ms;
    } rows[] = {
        {1700000000, 123456789, 1700000000123LL},
        {-1, 500000000, -500},   // before 1970: the millisecond below
        {0, 999999, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        struct timespec times[2] = {{0, UTIME_OMIT}, {row.seconds, row.nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (temp.fPosix + "t.txt").c_str(), times, 0), 0);
        ASSERT_EQ(file->GetModificationTime(&time, &nanoseconds), VE_OK);
        EXPECT_EQ(time.GetMilliseconds(), row.ms);
        EXPECT_EQ(nanoseconds, sLONG8(row.seconds) * 1000000000LL + row.nanoseconds);
        EXPECT_EQ(file->GetModificationTime(nullptr), VE_OK);
    }
}

TEST(FilesTest, ExecutableFolderHoldsTheTestProgram)
{
    VFilePath folder = VProcess::Get()->GetExecutableFolderPath();
    ASSERT_TRUE(folder.IsFolder());
    VFilePath exe = VProcess::Get()->GetExecutableFilePath();
    EXPECT_TRUE(exe.IsChildOf(folder));
    VRefPtr<VFile> file(new VFile(exe), VRefPtr<VFile>::AdoptTag{});
    EXPECT_TRUE(file->Exists());
}
