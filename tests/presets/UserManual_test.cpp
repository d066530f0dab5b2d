// The user manual: the document the plug-ins carry, and its install beside the install directory
// (written when missing or of another version, left alone otherwise).
#include "support/TempFolder.h"
#include "support/TextCount.h"

#include "platform/FileSystem.h"
#include "presets/UserManual.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef TS_HAVE_USER_MANUAL
#include "gui/editor/PanelLayout.h"
#include "tools/user_manual/UserManualDocument.h"
#endif

TEST(UserManual, InstallsWhenMissingOrOfAnotherVersionOnly)
{
    TempFolder folder;
    const std::string path = folder / "install/../Documentation/Quillon/Quillon_user_manual.pdf";
    platform::makeDirectories(folder / "install");
    const std::string first = "%PDF-1.5 first";
    const std::string second = "%PDF-1.5 second";
    EXPECT_EQ(UserManual::install(path, ""), 0);
    EXPECT_FALSE(platform::fileExists(path));

    EXPECT_EQ(UserManual::install(path, first), 1);
    std::string bytes;
    ASSERT_TRUE(platform::readFile(path, bytes));
    EXPECT_EQ(bytes, first);
    EXPECT_EQ(UserManual::install(path, first), 0);
    // A new version replaces the old one; the same version written again changes nothing.
    EXPECT_EQ(UserManual::install(path, second), 1);
    ASSERT_TRUE(platform::readFile(path, bytes));
    EXPECT_EQ(bytes, second);
    // A removed manual comes back.
    platform::removeFile(path);
    EXPECT_EQ(UserManual::install(path, second), 1);
    EXPECT_TRUE(platform::fileExists(path));
    EXPECT_NE(UserManual::versionOf(first), UserManual::versionOf(second));
    EXPECT_EQ(UserManual::versionOf(first).size(), 16u);

    // A folder that cannot be made is a failure, not a crash.
    platform::writeFileAtomically(folder / "plain", "x");
    EXPECT_EQ(UserManual::install(folder / "plain/Documentation/manual.pdf", first), -1);
}

#ifdef TS_HAVE_USER_MANUAL
TEST(UserManual, TheCarriedDocumentIsAWholePdfWithItsPages)
{
    registerUserManual();
    const std::string pdf(UserManual::document());
    ASSERT_GT(pdf.size(), 10000u);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
    // One page object per page: the title page and the sections.
    EXPECT_GE(countOf(pdf, "/Type /Page\n") + countOf(pdf, "/Type /Page "), 6);
    EXPECT_NE(pdf.find("Quillon"), std::string::npos);
}

// The reference section explains every panel: each section of the main panel and of the
// display's pages, the line mixer, the dialogs and the browser has its entry in the outline.
TEST(UserManual, TheReferenceHasAnEntryForEveryPanel)
{
    registerUserManual();
    const std::string pdf(UserManual::document());
    const auto entry = [&pdf](const std::string& title)
    { return pdf.find("/Title (" + title) != std::string::npos; };
    EXPECT_TRUE(entry("Reference: every control"));
    std::vector<std::string> titles;
    for (const skin::PanelSection& s : skin::mainPanelSections())
        if (s.title[0] != 0) titles.push_back(s.title);
    for (int page = 0; page < 3; ++page)
        for (const skin::PanelSection& s : skin::pageSections(page))
            if (s.title[0] != 0) titles.push_back(s.title);
    for (const char* t : {"THE PRESET BAR", "LINE MIXER", "MIDI CONTROLLERS ASSIGNMENT", "HELP",
                          "PRESET BROWSER", "MODULATION MATRIX", "PITCH BEND"})
        titles.push_back(t);
    for (const std::string& t : titles) EXPECT_TRUE(entry(t)) << t;
}
#endif
