// The user's texts: the sentences that take a name, and the words for each outcome of a run.
#include "palette/Messages.h"

namespace korvane::messages {
namespace {

// Wraps the text in 「」 corner brackets, e.g. a script named "a" gives 「a」.
std::string Quoted(std::string_view text) {
    std::string quoted = "「";
    quoted += text;
    quoted += "」";
    return quoted;
}

// Appends the parts in order to one string; an empty list gives an empty string.
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

// The first line of the message for a script that did not run, with what follows it.
std::string NotRun(std::string_view script, std::string_view why, std::string_view raw = {}) {
    // Up to three lines: the fixed first line ending in the script's name, then `why`, then `raw`.
    // An empty `why` or `raw` adds no line, so NotRun("x", "") is a single line.
    std::string text = Concat({"スクリプトを実行できませんでした: ", script});
    if (!why.empty())
        text += Concat({"\n", why});
    if (!raw.empty())
        text += Concat({"\n", raw});
    return text;
}

} // namespace

std::string NotFound(std::string_view name) {
    return Concat({name, "が見つかりません"});
}

std::string StartHost(std::string_view host) {
    return Concat({host, "を起動してください。"});
}

std::string FirstFolderUnusable(std::string_view path, std::string_view why) {
    // The button is named by its own constant, so the sentence tells the user the same label the
    // button shows.
    std::string text = Concat({"スクリプトフォルダ", path, "を用意できませんでした。「", kChooseFolderButton,
                               "」でフォルダを選んでください。"});
    if (!why.empty())
        text += Concat({"\n", why});
    return text;
}

fw::SelectFolderDialog::Words FolderDialogWords() {
    // Only the labels set here change; any other field of Words keeps its default.
    fw::SelectFolderDialog::Words words;
    words.lookIn = "場所:";
    words.fileName = "フォルダ名:";
    words.fileType = "種類:";
    words.cancel = "キャンセル";
    words.headings = {"名前", "サイズ", "種類", "更新日時"};
    words.folderType = "フォルダ";
    return words;
}

std::string ShortcutPrompt(std::string_view script) {
    return Concat({Quoted(script), "を実行するキーの組み合わせを押してください。"});
}

std::string ShortcutReplaces(std::string_view otherScript) {
    return Concat({Quoted(otherScript), "のショートカットを置き換えます"});
}

std::string ShortcutIsPalettes(std::string_view keys) {
    return Concat({Quoted(keys), "はパレット自身のメニューやボタンのキーのため、設定できません"});
}

std::string ShortcutTakenByAnother(std::string_view keys) {
    return Concat({Quoted(keys), "は他のプログラムが使っているため、いまは使えません。"});
}

std::string ShortcutNotOnKeyboard(std::string_view keys) {
    return Concat({Quoted(keys), "はこのキーボードでは使えません。"});
}

std::string OfRun(const bridge::RunOutcome& outcome, std::string_view script, std::string_view host) {
    using Status = bridge::RunOutcome::Status;
    const std::string& detail = outcome.detail;
    // Ran and Stopped give an empty string, meaning there is no message to show. Every other case
    // builds its sentence around the host's name.
    switch (outcome.status) {
    case Status::Ran:
    case Status::Stopped:
        return {};
    case Status::NotRunning:
        return StartHost(host);
    case Status::NeedsRestart:
        return Concat({host,
                       "を一度終了して、起動し直してください。\nKorvaneのスクリプトを実行する拡張機能は、",
                       host, "の起動時に読み込まれます。"});
    case Status::NoDocument:
        return Concat({host, "で書類を開いてから、もう一度実行してください。"});
    case Status::Failed:
        // A plain failure has no sentence of its own: the outcome's detail becomes the second line
        // as it is.
        return NotRun(script, detail);
    case Status::Absent:
        return NotRun(script, Concat({host, "が起動していません。"}));
    case Status::Unfinished:
        return NotRun(script, Concat({host, "がスクリプトを最後まで実行しませんでした。"}));
    case Status::NoAnswer:
        return NotRun(script, Concat({host, "から応答がありませんでした。"}));
    case Status::StoppedUnanswered:
        return Concat({Quoted(script), "を停止しましたが、", host, "から応答がありません。", host,
                       "が止まっていないか確かめてください。"});
    case Status::Garbled:
        return NotRun(script, Concat({host, "の応答を読み取れませんでした。"}));
    case Status::Refused:
        // The host's own reason is its answer to this very script: it goes on the same line.
        return NotRun(script, detail.empty() ? Concat({host, "がスクリプトを受け付けませんでした。"})
                                             : Concat({host, "が実行を拒否しました: ", detail}));
    case Status::HostQuit:
        // Here the detail goes on a third line of its own, below the sentence about the host.
        return NotRun(script, Concat({host, "が終了しました。"}), detail);
    case Status::BusError:
        return NotRun(script, Concat({host, "との通信に失敗しました。"}), detail);
    case Status::NotPassable:
        return NotRun(script, Concat({"このパスは", host, "に渡せません。"}));
    case Status::NotReady:
        return NotRun(script, Concat({host, "でスクリプトを実行する準備ができませんでした。"}), detail);
    case Status::NoRequest:
        return NotRun(script, "実行の依頼を書けませんでした。", detail);
    }
    // A status that none of the cases names gives no message.
    return {};
}

std::string RunsDropped(std::size_t count) {
    // The count is written in decimal digits, e.g. 3 gives "待っていたスクリプト3件も実行されませんでした。".
    return Concat({"待っていたスクリプト", std::to_string(count), "件も実行されませんでした。"});
}

std::string StillRunning(std::string_view script, std::string_view host, bridge::AfterStop after) {
    std::string_view leaves;
    // `leaves` is the phrase saying what stopping leaves behind. When stopping is not possible,
    // there is no still-running message at all.
    switch (after) {
    case bridge::AfterStop::DocumentAsBefore:
        leaves = "の書類は実行前のままになり";
        break;
    case bridge::AfterStop::ChangesSoFarStay:
        leaves = "の画像には停止までの変更が残り";
        break;
    case bridge::AfterStop::CannotStop:
        return {};
    }
    // The host's name goes right before the chosen phrase, e.g. host H with DocumentAsBefore gives
    // "…停止すると、Hの書類は実行前のままになり、待っているスクリプトも実行されません。".
    return Concat({Quoted(script), "はまだ実行中です。\n停止すると、", host, leaves,
                   "、待っているスクリプトも実行されません。"});
}

} // namespace korvane::messages
