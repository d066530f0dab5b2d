// The real plug-in with its editor open: an option changed while something else than a file
// stands under the name options.lock (here a pipe, which no instance opens) is not written, the
// editor says why across its top band (editor-images/options-not-saved.png), and the option
// holds in the instance; once the name is free again, the next change writes both.
#include "support/gui/EditorRig.h"
#include "support/vst2/OffscreenQuillon.h"

#include "params/ParamIds.h"
#include "presets/OptionsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

TEST(QuillonOptions, NotSavedWhileTheLockCannotBeTakenAndTheEditorSaysWhy)
{
    OffscreenQuillon quillon(4);
    const std::string lock = quillon.folder() + OptionsFile::kLockFileName;
    ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0);
    ASSERT_TRUE(quillon.open());
    CTavorSorrelFonctions& editor = *quillon.plugin().vst2Editor();

    editor.setParameterAutomated(pid::kPopUpOption, 0.0f);
    quillon.window().idle();
    quillon.frame().render();
    std::error_code ignored;
    std::filesystem::create_directories(EditorRig::imageFolder(), ignored);
    EXPECT_TRUE(quillon.frame().writePng(EditorRig::imageFolder() + "/options-not-saved.png"));
    const std::string notice = quillon.window().getNotice();
    EXPECT_NE(notice.find("The options were not saved (options.lock is not a file)"),
              std::string::npos)
        << notice;
    PluginOptions file;
    OptionsFile::load(quillon.folder(), file);
    EXPECT_EQ(file.value(pid::kPopUpOption), 1.0f) << "written without its lock";
    EXPECT_EQ(editor.getParameter(pid::kPopUpOption), 0.0f) << "the option holds";

    ASSERT_EQ(unlink(lock.c_str()), 0);
    editor.setParameterAutomated(pid::kFreqAsBpmOption, 1.0f);
    OptionsFile::load(quillon.folder(), file);
    EXPECT_EQ(file.value(pid::kPopUpOption), 0.0f);
    EXPECT_EQ(file.value(pid::kFreqAsBpmOption), 1.0f);
}
