#include "ui/preview/CutMarks.h"

#include "engine/TextPieceStarts.h"

#include <algorithm>
#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// How often the background hands over what it answered: often enough that
// marks follow at a glance, seldom enough that a fast pattern does not mark
// the screen anew for each line.
constexpr auto AnswersEvery = std::chrono::milliseconds(30);

// How much the thread that tests a pattern gives way to the others (a nice
// value): on a busy machine the window's own thread goes first.
constexpr int TestingNiceness = 10;

} // namespace

TCutMarks::TCutMarks(QObject* owner, std::function<void()> arrived)
    : arrived_(std::move(arrived)), jobs_(owner) {}

TCutMarks::~TCutMarks() = default;

void TCutMarks::ForgetCuts() {
    cuts_.clear();
    cuts_.shrink_to_fit();
    learnedUpTo_ = 0;
}

void TCutMarks::ForgetAnswers() {
    jobs_.Stop();
    answers_.clear();
    asked_.clear();
    working_.clear();
}

void TCutMarks::LearnCuts(std::vector<qint64> cuts, qint64 upTo) {
    cuts_ = std::move(cuts);
    learnedUpTo_ = starts_ ? upTo : 0;
}

void TCutMarks::SetChoice(const TDivisionChoice& choice, TSourceEncoding encoding) {
    ForgetCuts();
    ForgetAnswers();
    if (!NamesPieceStarts(choice)) {
        starts_.reset();
        return;
    }
    rule_ = PieceRule(choice, encoding);
    starts_ = std::make_unique<tarnu::TPieceStarts>(rule_);
    way_ = choice.Way;
    if (!starts_->CanBegin())
        starts_.reset();
}

void TCutMarks::Clear() {
    ForgetCuts();
    ForgetAnswers();
    starts_.reset();
}

void TCutMarks::StartAt(const TPreviewSource& source, qint64 top) {
    asked_.clear();
    if (!starts_)
        return;
    starts_->Restart();
    if (way_ != tarnu::TPieceWay::Chapters)
        return; // the other ways look at each line alone
    const tarnu::TTextModel& text = source.Text();
    // A line longer than the look-back is no heading: a fresh start stands for it.
    const qint64 lineStart = text.IsLineStart(top) ? top : text.LineStartWithin(top, LookBackBytes);
    if (lineStart < 0)
        return;
    text.ForEachLineText(lineStart - LookBackBytes, lineStart,
                         [this](std::string_view line) { tarnu::FeedLineText(*starts_, line); });
    if (lineStart != top)
        (void)Begins(source, lineStart, -1); // the line shown cut at the top goes before the rows
}

bool TCutMarks::Begins(const TPreviewSource& source, qint64 lineStart, qint64 endOfText) {
    if (!starts_)
        return false;
    // The first line begins piece 1 whatever it is: the rule says whether it cuts.
    if (lineStart > 0 && lineStart < learnedUpTo_)
        return std::binary_search(cuts_.begin(), cuts_.end(), lineStart);
    if (way_ != tarnu::TPieceWay::Pattern)
        return tarnu::TestLineAt(*starts_, source.Text(), lineStart, endOfText) ==
               tarnu::TLineStart::Begins;
    std::optional<tarnu::TTextLineHead> head =
        tarnu::LineToTest(source.Text(), starts_->HeadBytes(), lineStart, endOfText);
    if (!head)
        return false;
    if (const auto known = answers_.find(lineStart); known != answers_.end())
        return known->second;
    asked_.emplace_back(lineStart, std::move(*head));
    return false;
}

void TCutMarks::WorkOutAsked() {
    if (asked_.empty())
        return;
    const bool allWorking = std::all_of(asked_.begin(), asked_.end(), [this](const auto& line) {
        return std::binary_search(working_.begin(), working_.end(), line.first);
    });
    if (allWorking && jobs_.IsRunning())
        return; // the answers are on their way: a new start would only lose them
    working_.clear();
    for (const auto& line : asked_)
        working_.push_back(line.first);
    std::sort(working_.begin(), working_.end());
    // The job takes the heads it tests, so it reads nothing the view reads.
    jobs_.Start([this, rule = rule_, lines = std::move(asked_)](const TJob& job) {
        // Of this thread alone; when it cannot be lowered it runs as it is.
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), TestingNiceness);
        tarnu::TPieceStarts starts(rule);
        std::vector<std::pair<qint64, bool>> answers;
        auto handedOver = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (job.StopRequested())
                return;
            const tarnu::TTextLineHead& head = lines[i].second;
            answers.emplace_back(lines[i].first,
                                 starts.Test(head.Bytes, head.GoesOn) == tarnu::TLineStart::Begins);
            const auto now = std::chrono::steady_clock::now();
            if (i + 1 == lines.size()) {
                job.PostEnd([this, answers] { TakeAnswers(answers); });
            } else if (now - handedOver >= AnswersEvery) {
                job.Post([this, answers] { TakeAnswers(answers); });
                answers.clear();
                handedOver = now;
            }
        }
    });
    asked_.clear();
}

void TCutMarks::TakeAnswers(const std::vector<std::pair<qint64, bool>>& answers) {
    if (answers_.size() + answers.size() > KeptAnswers)
        answers_.clear(); // the lines asked for again are tested again
    for (const auto& [line, begins] : answers)
        answers_[line] = begins;
    if (!jobs_.IsRunning())
        working_.clear();
    arrived_();
}
