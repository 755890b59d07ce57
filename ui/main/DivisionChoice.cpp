#include "ui/main/DivisionChoice.h"

bool NamesPieceStarts(const TDivisionChoice& choice) {
    return choice.Way == tarnu::TPieceWay::Chapters || !choice.Text.isEmpty();
}

tarnu::TPieceRule PieceRule(const TDivisionChoice& choice, tarnu::TSourceEncoding encoding) {
    const QByteArray text = choice.Text.toUtf8();
    const std::string_view utf8(text.constData(), static_cast<std::size_t>(text.size()));
    tarnu::TPieceRule rule{.Way = choice.Way, .Encoding = encoding};
    if (choice.Way == tarnu::TPieceWay::Marker)
        rule.Marker = tarnu::MarkerBytes(utf8, encoding);
    else if (choice.Way == tarnu::TPieceWay::Pattern)
        rule.Pattern = std::string(utf8);
    return rule;
}
