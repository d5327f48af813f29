// Every text the user sees, in one table: the palette's own words, its controls' and menus' labels,
// its dialogs', and the user's words for each outcome of a run. Nothing else in the program holds a
// text for the user; hosts and the platform answer with typed outcomes, and the palette asks here.
#pragma once

#include "bridge/Hosts.h"
#include "framework/Dialogs.h"

#include <string>
#include <string_view>

namespace korvane::messages {

// The palette's title, which is also its name as the front application.
inline constexpr const char* kPaletteTitle = "Korvane";
inline constexpr const char* kChooseFolderButton = "スクリプトフォルダ選択";
inline constexpr const char* kListName = "スクリプト一覧"; // for screen readers
inline constexpr const char* kBlankRowName = "空白行";

// The menu bar.
inline constexpr const char* kFileMenu = "ファイル";
inline constexpr const char* kFileQuit = "終了";
inline constexpr const char* kEditMenu = "編集";
inline constexpr const char* kEditUndo = "元に戻す";
inline constexpr const char* kEditCut = "カット";
inline constexpr const char* kEditCopy = "コピー";
inline constexpr const char* kEditPaste = "貼り付け";
inline constexpr const char* kEditClear = "削除";
inline constexpr const char* kEditSelectAll = "すべてを選択";

// The script tree and launching.
inline constexpr const char* kNothingToList = "スクリプトファイルが読み込めませんでした。";
std::string NotFound(std::string_view name);
// The host is to be started: after a message, and when a run finds it not running.
std::string StartHost(std::string_view host);

// The first-start folder could not be made (or something that is no folder is in its place).
std::string FirstFolderUnusable(std::string_view path, std::string_view why);

// The folder chooser.
inline constexpr const char* kChooseAction = "選択";
inline constexpr const char* kChooseTitle = "スクリプトフォルダ指定";
inline constexpr const char* kChoosePrompt = "スクリプトフォルダを選択してください。";
// What the folder dialog itself shows, where the toolkit's translation may leave it in English.
fw::SelectFolderDialog::Words FolderDialogWords();

// A row's actions, in its contextual menu.
inline constexpr const char* kRun = "実行";
inline constexpr const char* kSetShortcut = "ショートカットを設定…";
inline constexpr const char* kShowInFileManager = "ファイルマネージャで表示";
inline constexpr const char* kOpenInEditor = "エディタで開く";
inline constexpr const char* kCopyPath = "パスをコピー";
inline constexpr const char* kReload = "再読み込み";
inline constexpr const char* kNoEditor = "テキストエディタが見つかりませんでした。";
inline constexpr const char* kPathNotUtf8 =
    "このパスにはUTF-8でない文字が含まれています。バイトのままコピーしましたが、貼り付け先によっては"
    "このファイルを指さなくなります。";

// The shortcut dialog, and what setting a shortcut can meet.
inline constexpr const char* kShortcutTitle = "ショートカットを設定";
inline constexpr const char* kShortcutSet = "設定";
inline constexpr const char* kShortcutRemove = "削除";
inline constexpr const char* kShortcutCancel = "キャンセル";
inline constexpr const char* kShortcutSaveFailed = "ショートカットを保存できませんでした。";
std::string ShortcutPrompt(std::string_view script);
std::string ShortcutReplaces(std::string_view otherScript);
std::string ShortcutIsPalettes(std::string_view keys);
std::string ShortcutTakenByAnother(std::string_view keys);
std::string ShortcutNotOnKeyboard(std::string_view keys);

// A run in a host. What the user is told of how it ended; empty when nothing is to be said (it ran,
// it was stopped). A first line says the script did not run where the host could not run it; the
// host's or the system's own text, when there is one, follows on a line of its own.
std::string OfRun(const bridge::RunOutcome& outcome, std::string_view script, std::string_view host);
// Said after what ended a run when the runs that waited for the same host were dropped with it.
std::string RunsDropped(std::size_t count);
// The offer to stop a run that goes on long, and its two buttons.
std::string StillRunning(std::string_view script, std::string_view host, bridge::AfterStop after);
inline constexpr const char* kStop = "停止";
inline constexpr const char* kWait = "待つ";

} // namespace korvane::messages
