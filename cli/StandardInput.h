#pragma once

// Standard input as the source of a division: a pipe or a redirected file,
// read as it streams in.

#include "SourceEncoding.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <string>

namespace tarnu::cli {

class TStandardInput {
public:
    // The socket stays open until the program ends: the thread may still use it.
    TStandardInput() = default;
    TStandardInput(const TStandardInput&) = delete;
    TStandardInput& operator=(const TStandardInput&) = delete;

    // Why standard input cannot be divided (a terminal, a folder, or not
    // open), or an empty text when it can.
    static std::string Refusal();

    // Tells the encoding of its first MiB. A redirected file is looked at in
    // place; from a pipe the bytes are taken in and held until the division
    // reads them: up to a MiB of UTF-8, or up to the first byte that shows
    // the input is not UTF-8. A read that fails ends them, and the division
    // meets that failure after them. False when a stop signal came first.
    bool DetectEncoding(TSourceEncoding& encoding, const volatile std::sig_atomic_t* stopRequested);

    // The descriptor the division reads. Once bytes are held, a thread hands
    // the division those bytes and then the rest of the input through a
    // socket, so the division still streams in constant memory.
    int Descriptor();

    // The system's reason for a read of standard input that failed while its
    // bytes were held or handed on; 0 when none did.
    int FeedError() const { return feedError_->load(); }

    // Why Descriptor gave none (errno).
    int ErrorCode = 0;

private:
    std::unique_ptr<char[]> held_; // the first bytes of a pipe, taken to tell the encoding
    std::size_t heldSize_ = 0;
    bool holding_ = false;
    bool heldAll_ = false; // the input ended within the held bytes
    int divisionEnd_ = -1; // the socket end the division reads
    std::shared_ptr<std::atomic<int>> feedError_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace tarnu::cli
