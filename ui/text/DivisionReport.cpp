#include "ui/text/DivisionReport.h"

#include "engine/LinePattern.h"
#include "ui/text/EncodingText.h"
#include "ui/text/FailureReason.h"
#include "ui/text/TextBytes.h"

#include <cerrno>

namespace {

// The reason in full-width parentheses, as it follows a file name or a
// phrase; nothing when the system gave no reason.
QString InParentheses(const QString& reason) {
    return reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason);
}

// Creating a piece fails with ENOENT only when a folder on its path is
// missing; for the source it is the file itself that is missing.
QString PieceReason(int errorCode) {
    return errorCode == ENOENT ? QStringLiteral("文件夹不存在") : FailureReason(errorCode);
}

// Why the pattern failed on a line, by PCRE2's error code: only its limits
// are told as backtracking; a code of no other kind gives PCRE2's message.
QString PatternFailure(const tarnu::TDivisionResult& result, const QString& pieces) {
    const QString line = QString::number(result.LineNumber + 1);
    switch (tarnu::PatternFailureOf(result.ErrorCode)) {
    case tarnu::TPatternFailure::Limit:
        return QStringLiteral("正则表达式匹配第%1行时回溯过多，超出了匹配限制，分割在此停止，"
                              "已分割成%2个文件！")
            .arg(line, pieces);
    case tarnu::TPatternFailure::InvalidUtf8:
        return QStringLiteral("第%1行不是有效的UTF-8文本（正则表达式以(*UTF)要求UTF-8），"
                              "分割在此停止，已分割成%2个文件！")
            .arg(line, pieces);
    case tarnu::TPatternFailure::Other:
        break;
    }
    return QStringLiteral("正则表达式匹配第%1行时出错%2，分割在此停止，已分割成%3个文件！")
        .arg(line,
             InParentheses(QString::fromStdString(tarnu::PatternErrorMessage(result.ErrorCode))),
             pieces);
}

// Where the pieces are, and how many took "@" names, a sentence a line.
QString PlaceLines(const TDivisionFacts& facts) {
    QString lines;
    if (!facts.Folder.isEmpty())
        lines += QStringLiteral("\n文件存放在“%1”。").arg(facts.Folder);
    if (facts.MarkedPieces > 0)
        lines +=
            QStringLiteral("\n其中%1个文件因同名文件已存在，名称加了@。").arg(facts.MarkedPieces);
    return lines;
}

// A book's line in a shelf's result box, after its name.
QString BookOutcome(const TShelfBook& book) {
    if (!book.Failure.isEmpty())
        return book.Failure;
    if (!book.Divided)
        return QStringLiteral("未分割（已停止）");
    if (book.Result.Status != tarnu::TDivisionStatus::Completed)
        return DivisionReportBox(book.Result).Text;
    QString text = QStringLiteral("%1个文件").arg(book.Result.PieceCount);
    if (book.MarkedPieces > 0)
        text += QStringLiteral("（%1个名称加了@）").arg(book.MarkedPieces);
    return text;
}

} // namespace

QString PieceNameFailure(const tarnu::TDivisionResult& result) {
    const QString pieceName = PathText(QByteArrayView(result.PieceName));
    switch (result.Status) {
    case tarnu::TDivisionStatus::PieceNotWritten:
        return QStringLiteral("无法写入文件“%1”%2")
            .arg(pieceName, InParentheses(PieceReason(result.ErrorCode)));
    case tarnu::TDivisionStatus::PieceIsSource:
        return QStringLiteral("文件“%1”是源文件").arg(pieceName);
    default:
        return {};
    }
}

TMessageBox DivisionReportBox(const tarnu::TDivisionResult& result, const TDivisionFacts& facts) {
    using tarnu::TDivisionStatus;
    const QString pieces = QString::number(result.PieceCount);
    QString text;
    switch (result.Status) {
    case TDivisionStatus::Completed:
        if (facts.NoHeadingFound)
            return {.Text = QStringLiteral("未找到章节标题，全文在一个文件中。") +
                            PlaceLines(facts) + QStringLiteral("\n要在预览的分割点列表中查看吗？"),
                    .Caption = QStringLiteral("分割成功！"),
                    .Buttons = TMessageButtons::OkCancel,
                    .Icon = TMessageIcon::Question};
        return {.Text = QStringLiteral("总共分割成%1个文件！").arg(pieces) + PlaceLines(facts),
                .Caption = QStringLiteral("分割成功！"),
                .Buttons = TMessageButtons::Ok};
    case TDivisionStatus::SourceUnreadable:
        text = QStringLiteral("无法读取源文件%1！")
                   .arg(InParentheses(SourceOpenFailure(result.ErrorCode)));
        break;
    case TDivisionStatus::SourceReadFailed:
        text = QStringLiteral("读取源文件出错%1，分割在此停止，已分割成%2个文件！")
                   .arg(InParentheses(FailureReason(result.ErrorCode)), pieces);
        break;
    case TDivisionStatus::PieceNotWritten:
        // The pieces hold the whole lines before the one that failed.
        text = PieceNameFailure(result) + QStringLiteral("，分割在第%1行停止，已分割成%2个文件！")
                                              .arg(QString::number(result.LineNumber + 1), pieces);
        if (result.CutErrorCode != 0)
            text += QStringLiteral("该文件无法截回到最后一个完整行%1，末尾可能是半行！")
                        .arg(InParentheses(FailureReason(result.CutErrorCode)));
        break;
    case TDivisionStatus::PieceIsSource:
        text = PieceNameFailure(result) + QStringLiteral("，分割在此停止！");
        break;
    case TDivisionStatus::Interrupted:
        // Only the user stops a division in the window.
        text = QStringLiteral("分割已中止，已分割成%1个文件！").arg(pieces);
        break;
    case TDivisionStatus::PatternInvalid:
        // The divide command refuses such a pattern first, saying where it is wrong.
        text = QStringLiteral("正则表达式无效，没有分割出任何文件！");
        break;
    case TDivisionStatus::PatternFailed:
        text = PatternFailure(result, pieces);
        break;
    case TDivisionStatus::EncodingUnavailable:
        // iconv has no GB18030: nothing was divided rather than the undecoded bytes.
        text = QStringLiteral("系统无法转换GB18030编码%1，没有分割出任何文件！")
                   .arg(InParentheses(FailureReason(result.ErrorCode)));
        break;
    case TDivisionStatus::CharacterNotConverted:
        // Named as the command line names it: by its code point, or by its
        // bytes when they are no character of the source's encoding.
        if (facts.Encoding)
            text = QStringLiteral("第%1行：%2，分割在此停止，已分割成%3个文件！")
                       .arg(QString::number(result.LineNumber + 1),
                            UnconvertedCharacterText(
                                QByteArray::fromStdString(result.UnconvertedBytes), *facts.Encoding,
                                facts.OutputEncoding.isEmpty() ? EncodingName(*facts.Encoding)
                                                               : facts.OutputEncoding),
                            pieces);
        else
            text = QStringLiteral("第%1行有字符无法转换，分割在此停止，已分割成%2个文件！")
                       .arg(QString::number(result.LineNumber + 1), pieces);
        break;
    }
    return {.Text = text,
            .Caption = QStringLiteral("分割未完成！"),
            .Buttons = TMessageButtons::Ok,
            .Icon = TMessageIcon::Warning};
}

QString HelpLineText(const TMessageBox& box) {
    QString text = box.Text;
    return text.remove(QLatin1Char('\n'));
}

TMessageBox ShelfReportBox(const QList<TShelfBook>& books, const QString& folder) {
    qsizetype completed = 0;
    for (const TShelfBook& book : books)
        completed += book.Divided && book.Failure.isEmpty() &&
                     book.Result.Status == tarnu::TDivisionStatus::Completed;
    QString text = QStringLiteral("%1本书中%2本分割完成。").arg(books.size()).arg(completed) +
                   PlaceLines({.Folder = folder});
    for (const TShelfBook& book : books)
        text += QStringLiteral("\n%1：%2").arg(book.Name, BookOutcome(book));
    const bool allDone = completed == books.size();
    return {.Text = text,
            .Caption = allDone ? QStringLiteral("分割成功！") : QStringLiteral("分割未完成！"),
            .Buttons = TMessageButtons::Ok,
            .Icon = allDone ? TMessageIcon::None : TMessageIcon::Warning};
}

QString ShelfBookPrefix(qsizetype book, qsizetype books) {
    return QStringLiteral("第%1/%2本：").arg(book).arg(books);
}
