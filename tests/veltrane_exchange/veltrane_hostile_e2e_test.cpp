// The real program over the exchange, driven by a raw host and hostile peers on its listening socket: after each
// hostile step the host still opens a window and has its position answered within 5 s.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "VeltraneChild.h"
#include "cefexchange/messages.h"
#include "process_memory.h"
#include "raw_host.h"

namespace {

using namespace exchange_test;
using veltrane_host::ChildProcess;

// The limit within which the host must get a window's position back after each hostile step.
constexpr auto kServedWithin = 5s;
#ifdef VELTRANE_SANITIZED
// A sanitizer's own checks need descriptors: there the storm stays within the limit of 1024.
constexpr bool kExhaustDescriptors = false;
#else
// Without a sanitizer, the storm test also lowers the program's descriptor limit until accepting
// fails.
constexpr bool kExhaustDescriptors = true;
#endif
// Turns on the log channels that report refusals and accept failures, so errorLog can find those
// lines in the program's error output.
constexpr char kRefusalsLogged[] =
    "LUMBRITH_LOG_CHANNELS=foundation::msg_svc::exchange::StreamConnection=256,client::tarnel_interface=256,"
    "cef::transport::CEFServerTransportListener=256";

// User and system time the process has used, in clock ticks.
long cpuTicks(pid_t pid) {
    // /proc/<pid>/stat holds one line of fields separated by spaces; the command name is in
    // parentheses and may itself contain spaces or ')'.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Searching for the last ')' and skipping ") " puts the stream at field 3, the state, so
    // counting starts at 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int index = 3; fields >> field; ++index) {
        // Fields 14 and 15 are user and system time in clock ticks; reading stops after 15.
        if (index == 14) user = std::stol(field);
        if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

std::size_t openDescriptors(pid_t pid) {
    // Each entry in /proc/<pid>/fd is one open descriptor; the iterator does not yield "." or
    // "..".
    const std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The soft limit; the hard one stays at 1024.
void limitDescriptors(pid_t pid, rlim_t limit) {
    // prlimit changes the running program's limit from outside, so the test can tighten and loosen
    // it between steps.
    const rlimit bound{limit, 1024};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &bound, nullptr), 0) << "prlimit: " << std::strerror(errno);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Searching resumes after each match, so overlapping matches are not counted twice.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class HostileExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { initProtocols(); }

    // The host socket is already listening, because host is constructed with the fixture, before
    // the program starts and connects to it.
    void start(std::vector<std::string> environment = {}) {
        child = std::make_unique<ChildProcess>(
            VELTRANE_BINARY,
            std::vector<std::string>{"--from-webwindow", "-NamedPipeHandle", hostPath, "--listen=" + listenPath},
            environment);
    }
    void startAndAttach(std::vector<std::string> environment = {}) {
        start(std::move(environment));
        host.accept("host");
    }

    // The host opens a window and asks its position; the answer comes within 5 s.
    void expectServed(const std::string& id) {
        // The clock starts before the first send, so the limit covers both the window's creation
        // and the position query.
        const auto asked = std::chrono::steady_clock::now();
        host.send(cefexchange::NewWindowMessage(id, "https://e2e.test/" + id, 10, 20, 640, 480, 0, true, "Standard",
                                                "", false, "", ""));
        host.send(cefexchange::SetCommandMessage(id, "GetPosition"));
        auto position = host.awaitEvent<cefexchange::GetPositionMessage>(
            [&](const auto& p) { return p.getData().windowid() == id; }, kServedWithin);
        ASSERT_TRUE(position) << "no position for " << id;
        EXPECT_LE(std::chrono::steady_clock::now() - asked, kServedWithin);
        EXPECT_EQ(position->getData().width(), 640);
        // A zero wait checks that the program is still running at this moment, without blocking.
        EXPECT_FALSE(child->waitForExit(0ms));
    }

    // A peer on the listening socket that has handshaken under the name and been answered.
    RawEnd joinAsPeer(const std::string& name) {
        // The program creates its listening socket some time after starting, so the peer waits up
        // to 10 s for the file to appear.
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(listenPath); }, 10000ms));
        RawEnd peer = RawEnd::connect(context, listenPath);
        EXPECT_TRUE(peer.handshake(name, kProtocol, kVersion));
        return peer;
    }

    // What the program has logged, up to a quiet moment or 1 MiB.
    std::string errorLog() {
        // Reading stops after 500 ms with no new text, or once 1 MiB has been collected.
        std::string log;
        while (log.size() < 1024 * 1024) {
            auto more = child->receiveErrorText(500ms);
            if (!more) break;
            log += *more;
        }
        return log;
    }

    // The socket paths are built from folder, and members are built in order, so folder must come
    // first.
    TempFolder folder;
    const std::string hostPath = folder / "host.sock";
    const std::string listenPath = folder / "listen.sock";
    boost::asio::io_context context;
    RawHost host{hostPath};
    std::unique_ptr<ChildProcess> child;
};

TEST_F(HostileExchangeTest, HostMessagesThatDoNotDecodeAreDroppedAndEveryWindowStays) {
    startAndAttach({kRefusalsLogged});
    expectServed("before");
    // The record is copied out and its title set directly, bypassing the message constructor, to
    // produce a payload the program's decoder is expected to reject.
    cefexchange::SetTitleMessage latin1("before", "");
    auto record = latin1.getData();
    record.set_title("caf\xe9");
    std::string payload;
    ASSERT_TRUE(record.SerializePartialToString(&payload));
    host.sendRaw("cefexchange::SetTitleMessage", payload);
    host.sendRaw("cefexchange::SetURLMessage", "\xff\xff\xff\xff");
    host.sendRaw("cefexchange::NoSuchMessage", "");
    // Both the type name and the service name are raw bytes; this frame must also be dropped
    // without ending the stream.
    host.sendRaw(std::string("\xc3\x28", 2), "", std::string("\xe9", 1));
    // A reply to a valid message sent after the bad frames shows the stream was still being read.
    const auto answered = host.send(cefexchange::SetTitleMessage("before", "caf\xc3\xa9"));
    EXPECT_TRUE(host.awaitReply(answered));
    expectServed("after");
    host.send(cefexchange::SetCommandMessage("before", "GetOuterPosition"));
    EXPECT_TRUE(host.awaitEvent<cefexchange::GetPositionMessage>(
        [](const auto& p) { return p.getData().windowid() == "before" && p.getData().outer(); }))
        << "the window opened before is still there";
    const std::string log = errorLog();
    // Each message that reaches a known type but fails to decode is logged with that type's name.
    EXPECT_NE(log.find("Dropped a message of type \"cefexchange::SetTitleMessage\""), std::string::npos) << log;
    EXPECT_NE(log.find("Dropped a message of type \"cefexchange::SetURLMessage\""), std::string::npos) << log;
}

TEST_F(HostileExchangeTest, PeersHearEventsButTheirCommandsAreRefused) {
    startAndAttach({kRefusalsLogged});
    expectServed("w");
    RawEnd peer = joinAsPeer("commanding-peer");
    const std::string pdf = folder / "peer.pdf";
    // A peer sends commands that only the host may give; ids 1 and 2 keep its frames apart.
    peer.write(messageFrame("cefexchange::PrintToPDFMessage", cefexchange::PrintToPDFMessage("w", pdf).getData().SerializeAsString(), 1));
    peer.write(messageFrame("cefexchange::SetCommandMessage", cefexchange::SetCommandMessage("w", "close").getData().SerializeAsString(), 2));
    // The peer hears the host's events once it is taken in.
    bool heard = false;
    // A newly joined peer hears events only once the program has taken it in, so the host keeps
    // asking for positions, at most 100 times, until one reaches the peer.
    for (int asked = 0; asked < 100 && !heard; ++asked) {
        host.send(cefexchange::SetCommandMessage("w", "GetPosition"));
        ASSERT_TRUE(host.awaitEvent<cefexchange::GetPositionMessage>([](const auto&) { return true; }));
        while (auto frame = peer.readFrame()) {
            // Neither refused command may come back to the peer with a reply.
            EXPECT_FALSE(frame->has_reply()) << "a refused command is not answered";
            if (frame->has_message() && frame->message().type() == "cefexchange::GetPositionMessage") {
                heard = true;
                break;
            }
        }
    }
    EXPECT_TRUE(heard);
    expectServed("after");
    host.send(cefexchange::SetCommandMessage("w", "GetOuterPosition"));
    EXPECT_TRUE(host.awaitEvent<cefexchange::GetPositionMessage>(
        [](const auto& p) { return p.getData().windowid() == "w" && p.getData().outer(); }))
        << "the peer did not close the host's window";
    // No file at the PDF path shows that the peer's print command was never carried out.
    EXPECT_FALSE(std::filesystem::exists(pdf));
    const std::string log = errorLog();
    // Two refusals are logged, one for each command the peer sent.
    EXPECT_EQ(occurrences(log, "\"commanding-peer\" only listens"), 2u) << log;
}

TEST_F(HostileExchangeTest, APeerUnderTheHostsNameIsRefusedBeforeAndAfterTheHostAttachesAndTheHostHearsOnce) {
    start({kRefusalsLogged});
    RawEnd early = joinAsPeer("host");
    // Let the peer's handshake be taken before the host attaches (either order must hold).
    std::this_thread::sleep_for(200ms);
    host.accept("host");
    EXPECT_TRUE(early.closedByOtherSide());
    expectServed("w");
    RawEnd late = joinAsPeer("host");
    EXPECT_TRUE(late.closedByOtherSide());
    RawEnd honest = joinAsPeer("honest-peer");

    host.send(cefexchange::SetCommandMessage("w", "GetPosition"));
    host.send(cefexchange::SetCommandMessage("w", "GetOuterPosition"));
    ASSERT_TRUE(host.awaitEvent<cefexchange::GetPositionMessage>([](const auto& p) { return p.getData().outer(); }));
    // Two non-outer positions are expected: one from expectServed("w") and one from the first
    // command above. A third would mean an event was delivered twice.
    EXPECT_EQ(host.countEvents<cefexchange::GetPositionMessage>([](const auto& p) { return !p.getData().outer(); }),
              2u)
        << "one from expectServed, one now: no copies";
    expectServed("after");
}

// Bounds: 64 MiB of held messages plus one on its way in; scripts are not kept, so 40 of 4 MiB (160 MiB if they
// were) leave less than 48 MiB.
TEST_F(HostileExchangeTest, MemoryStaysBoundedForMessagesWithoutAQueueAndForExecutedScripts) {
#ifdef VELTRANE_SANITIZED
    GTEST_SKIP() << "a sanitizer's own memory hides the bounds";
#endif
    startAndAttach();
    expectServed("w");
    // Resident size is measured only after the window exists, so the bound covers the held
    // messages alone.
    std::size_t before = residentBytes(child->pid());
    const std::string title(8 * 1024 * 1024, 't');
    // Twenty-four 8 MiB titles to a missing service total 192 MiB. The allowed growth of 112 MiB
    // holds only if the program keeps a bounded amount of them.
    for (int i = 0; i < 24; ++i) host.send(cefexchange::SetTitleMessage("w", title), "NoSuchService");
    expectServed("after-held");
    EXPECT_LT(residentBytes(child->pid()), before + (std::size_t{112} << 20)) << "from " << before << " bytes";

    // Past the held messages' deadline, the next message drops them.
    std::this_thread::sleep_for(foundation::msg_svc::exchange::DefaultExchange::kMaxHeldWait + 500ms);
    expectServed("after-deadline");
    before = residentBytes(child->pid());
    const std::string script(4 * 1024 * 1024, ' ');
    // Each script is answered before the next is sent, so 40 × 4 MiB = 160 MiB passes through in
    // turn. Growth under 48 MiB shows the scripts are not kept.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(host.awaitReply(host.send(cefexchange::ExecuteJSMessage("w", script))));
    expectServed("after-scripts");
    EXPECT_LT(residentBytes(child->pid()), before + (std::size_t{48} << 20)) << "from " << before << " bytes";
}

TEST_F(HostileExchangeTest, AnAcceptStormUnderADescriptorLimitCostsLittleAndTheHostIsServed) {
    startAndAttach({kRefusalsLogged});
    expectServed("w");
    // The hard limit stays at 1024, so the soft limit can later be raised back to 1024 but no
    // further.
    limitDescriptors(child->pid(), 1024);
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    // The test itself holds 1100 client sockets, so it needs its own limit well above that.
    ASSERT_GE(own.rlim_cur, 2048u) << "this test needs descriptors for its own end of the storm";

    // Fewer descriptors left than peers may await their handshake: accepting fails until some are dropped.
    if (kExhaustDescriptors) limitDescriptors(child->pid(), openDescriptors(child->pid()) + 16);
    std::vector<RawEnd> storm;
    for (int i = 0; i < 1100; ++i) storm.push_back(RawEnd::connect(context, listenPath));
    // The pause lets the program meet the storm before CPU use is measured.
    std::this_thread::sleep_for(200ms);
    const long ticksBefore = cpuTicks(child->pid());
    const auto measured = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - measured).count();
    // Ticks divided by ticks per second and by elapsed time give the share of one core; for
    // example, 20 ticks at 100 per second over 2 s is 0.10.
    const double share = static_cast<double>(cpuTicks(child->pid()) - ticksBefore) / ::sysconf(_SC_CLK_TCK) / seconds;
#ifndef VELTRANE_SANITIZED
    EXPECT_LT(share, 0.10) << "of a core";
#else
    (void)share;
#endif
    expectServed("during");
    // The first peer connected never sends a handshake, and the program must drop it.
    EXPECT_TRUE(storm.front().closedByOtherSide()) << "a peer without a handshake is disconnected";

    // The limit is raised again so that printing, which has to open the output file, is not
    // blocked by the storm's limit.
    limitDescriptors(child->pid(), 1024);
    const std::string pdf = folder / "served.pdf";
    host.send(cefexchange::PrintToPDFMessage("w", pdf));
    auto printed = host.awaitEvent<cefexchange::PDFEventMessage>([](const auto&) { return true; });
    ASSERT_TRUE(printed);
    EXPECT_TRUE(printed->getData().success());
    const std::string log = errorLog();
    const std::size_t acceptFailures = occurrences(log, "accepting a peer failed");
    if (kExhaustDescriptors) {
        EXPECT_GE(acceptFailures, 1u) << "the storm ran out of descriptors";
    }
    // Repeated failed accepts during one shortage produce at most a few log lines, not one for
    // each attempt.
    EXPECT_LE(acceptFailures, 3u) << "logged once per episode, not per try";
}

}  // namespace
