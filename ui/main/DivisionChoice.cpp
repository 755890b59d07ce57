/*
 * Turns the main window's choice and naming fields into the engine's piece rule and the division
 * request's target, naming and options.
 */
#include "ui/main/DivisionChoice.h"

#include "ui/main/PieceNaming.h"

bool NamesPieceStarts(const TDivisionChoice& choice) {
    return choice.Way == tarnu::TPieceWay::Chapters || !choice.Text.isEmpty();
}

tarnu::TPieceRule PieceRule(const TDivisionChoice& choice, tarnu::TSourceEncoding encoding) {
    const QByteArray text = choice.Text.toUtf8();
    const std::string_view utf8(text.constData(), static_cast<std::size_t>(text.size()));
    tarnu::TPieceRule rule{.Way = choice.Way, .Encoding = encoding};
    // Only a marker or a pattern fills a field; under chapter headings the rule carries just the
    // way and the encoding.
    if (choice.Way == tarnu::TPieceWay::Marker)
        rule.Marker = tarnu::MarkerBytes(utf8, encoding);
    else if (choice.Way == tarnu::TPieceWay::Pattern)
        rule.Pattern = std::string(utf8);
    return rule;
}

void ApplyPieceNames(const TPieceNames& names, tarnu::TDivisionRequest& request) {
    const TPieceTarget target = PieceTarget(names.Target, names.NumberBeforeExtension);
    request.TargetBase = target.Base.toStdString();
    request.Naming = target.Naming;
    // Must follow the naming assignment above, since it sets the naming's title fields, which that
    // assignment would otherwise overwrite.
    ApplyDivisionOptions(names.Options, request);
}
