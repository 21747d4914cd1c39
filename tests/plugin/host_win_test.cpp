// Loads the built bundle's module the way a VST 3 host does and plays one note through it.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "plugin/class_id.h"
#include "plugin/mv/mv.h"
#include "process_block.h"
#include "test_paths.h"

namespace {

using InitFunction = bool (*)();
using FactoryFunction = mv::Object* (*)();

// Each char becomes one wchar_t unchanged, so the path has to be plain ASCII.
std::wstring modulePath() {
    const std::string path =
        testpaths::hostPath(testpaths::bundleDir) + "\\Contents\\x86_64-win\\MORV TESK 1.0.vst3";
    return {path.begin(), path.end()};
}

// Asks an object for another of its interfaces and returns null if it refuses. A pointer that
// comes back carries a reference of its own, which the caller has to release.
template <class Interface>
Interface* query(mv::Object* object) {
    void* out = nullptr;
    if (object->queryInterface(mv::tuid(Interface::iid), &out) != mv::kResultOk) return nullptr;
    // The cast from void* is right only because queryInterface stores a pointer to exactly the
    // interface whose iid was asked for.
    return static_cast<Interface*>(out);
}

// One instance as a host holds it: the component and the facets it asked for.
struct Instance {
    // Each of the three pointers owns one reference, even though they lead to the same instance.
    mv::Component* component = nullptr;
    mv::Processor* processor = nullptr;
    mv::Controller* controller = nullptr;

    // Returns false if the factory or one of the two queries fails. The pointers obtained by then
    // stay set, and destroy skips those that are null. Calling initialize is left to the test.
    bool create(mv::Factory2& factory) {
        void* out = nullptr;
        if (factory.createInstance(mv::tuid(tlvst::classId), mv::tuid(mv::Component::iid), &out) !=
                mv::kResultOk ||
            out == nullptr)
            return false;
        component = static_cast<mv::Component*>(out);
        processor = query<mv::Processor>(component);
        controller = query<mv::Controller>(component);
        return processor != nullptr && controller != nullptr;
    }
    // Stereo out, 256-frame blocks at 48 kHz, active and processing, as a host starts playing.
    void startProcessing() {
        // The order matters: buses and block setup are settled while the component is inactive,
        // then it is activated, and processing is switched on last. Tests undo this in reverse,
        // with setProcessing(0), setActive(0) and terminate before destroy. A failing ASSERT
        // leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        mv::SpeakerArrangement stereo = mv::speaker::kStereo;
        ASSERT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), mv::kResultOk);
        mv::ProcessSetup setup{mv::kRealtime, mv::kSample32, 256, 48000.0};
        ASSERT_EQ(processor->setupProcessing(&setup), mv::kResultOk);
        ASSERT_EQ(component->setActive(1), mv::kResultOk);
        ASSERT_EQ(processor->setProcessing(1), mv::kResultOk);
    }
    // The component goes last, so its release has to return 0; anything higher means that a
    // reference was kept somewhere. The pointers are not cleared, so this is called once per
    // instance, after terminate.
    void destroy() {
        if (controller != nullptr) controller->release();
        if (processor != nullptr) processor->release();
        if (component != nullptr) {
            EXPECT_EQ(component->release(), 0u);
        }
    }
};

// The built module as a host holds it: loaded, InitDll called and its factory asked for. Loading
// stops the test at the first step that fails; unloading releases what is still held, calls ExitDll
// and frees the module, checking each step.
struct LoadedModule {
    HMODULE module = nullptr;
    InitFunction exitDll = nullptr;
    mv::Factory2* factory = nullptr;

    // The steps run in the order a host uses: load, find the three exports, call InitDll, and only
    // then ask for the factory.
    void load() {
        // The flags limit the search for the module's own dependencies to its folder and System32,
        // so a DLL missing from both shows up as a failed load. Searching the module's folder
        // requires a full path.
        module = LoadLibraryExW(modulePath().c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        ASSERT_NE(module, nullptr) << "LoadLibraryExW failed with " << GetLastError();
        const auto initDll = entry<InitFunction>("InitDll");
        exitDll = entry<InitFunction>("ExitDll");
        const auto getFactory = entry<FactoryFunction>("GetPluginFactory");
        ASSERT_NE(initDll, nullptr);
        ASSERT_NE(exitDll, nullptr);
        ASSERT_NE(getFactory, nullptr);
        ASSERT_TRUE(initDll());
        mv::Object* object = getFactory();
        ASSERT_NE(object, nullptr);
        factory = query<mv::Factory2>(object);
        // The query took a second reference, so the first one is given back here. That leaves the
        // factory with a single reference, and releaseFactory can expect 0.
        object->release();
        ASSERT_NE(factory, nullptr);
    }
    // Kept apart from unload so that a test can count threads between the last release and
    // ExitDll. Setting the pointer to null makes the second call, from unload, do nothing.
    void releaseFactory() {
        if (factory != nullptr) {
            EXPECT_EQ(factory->release(), 0u);
        }
        factory = nullptr;
    }
    // The factory's code lives in the module, so it is released before ExitDll and FreeLibrary.
    // Each step is skipped if its pointer is null, which also covers a load that stopped halfway.
    void unload() {
        releaseFactory();
        if (exitDll != nullptr) {
            EXPECT_TRUE(exitDll());
        }
        if (module != nullptr) {
            EXPECT_TRUE(FreeLibrary(module));
        }
        *this = {};
    }

  private:
    template <class Function>
    Function entry(const char* name) const {
        // The step through void* avoids the compiler warnings about casting between unrelated
        // function types. A missing export comes through as null, for load to catch.
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};

// Gives each test a freshly loaded module. Google Test calls TearDown even after a fatal failure
// in SetUp, so a partly loaded module is unloaded too.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loaded.load());
        factory = loaded.factory;
    }
    void TearDown() override { loaded.unload(); }

    LoadedModule loaded;
    // Borrowed from loaded, which releases it; a test must not release it itself.
    mv::Factory2* factory = nullptr;
};

TEST_F(HostTest, FactoryReportsTheOneClass) {
    mv::PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), mv::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "MORV");
    EXPECT_EQ(factoryInfo.flags, 0);
    ASSERT_EQ(factory->countClasses(), 1);
    mv::PClassInfo2 info{};
    ASSERT_EQ(factory->getClassInfo2(0, &info), mv::kResultOk);
    EXPECT_TRUE(mv::sameGuid(info.cid, tlvst::classId));
    // Hosts look for this exact category to tell audio processors from the other classes of a
    // factory.
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "MORV TESK 1.0");
    EXPECT_STREQ(info.subCategories, "Instrument|Sampler");
    EXPECT_STREQ(info.sdkVersion, "VST 3.7");
    EXPECT_EQ(info.cardinality, 2147483647);
}

TEST_F(HostTest, PlaysANoteAndRestoresItsState) {
    Instance first;
    ASSERT_TRUE(first.create(*factory));
    ASSERT_EQ(first.component->initialize(nullptr), mv::kResultOk);

    ASSERT_EQ(first.component->getBusCount(mv::kAudio, mv::kOutput), 1);
    ASSERT_EQ(first.component->getBusCount(mv::kEvent, mv::kInput), 1);
    ASSERT_EQ(first.component->getBusCount(mv::kAudio, mv::kInput), 0);
    mv::BusInfo bus{};
    ASSERT_EQ(first.component->getBusInfo(mv::kAudio, mv::kOutput, 0, &bus), mv::kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(std::u16string(bus.name), u"MORV TESK 1.0 Stereo");
    ASSERT_EQ(first.component->getBusInfo(mv::kEvent, mv::kInput, 0, &bus), mv::kResultOk);
    EXPECT_EQ(std::u16string(bus.name), u"MIDI In");

    ASSERT_EQ(first.controller->getParameterCount(), 4);
    const char16_t* titles[] = {u"Dry/Wet", u"Output", u"Host Play", u"Bypass"};
    for (mv::int32 index = 0; index < 4; ++index) {
        mv::ParameterInfo parameter{};
        ASSERT_EQ(first.controller->getParameterInfo(index, &parameter), mv::kResultOk);
        // The ids follow the index: 100 for Dry/Wet up to 103 for Bypass.
        EXPECT_EQ(parameter.id, static_cast<mv::ParamID>(100 + index));
        EXPECT_EQ(std::u16string(parameter.title), titles[index]);
    }

    ASSERT_NO_FATAL_FAILURE(first.startProcessing());

    Block block(256);
    // A host may pass no parameter changes, so process has to accept null here.
    block.data.inputParameterChanges = nullptr;
    block.events.noteOn(0, 60, 0.8f);
    // References, not copies, so they show the new samples after each call of process.
    const std::vector<float>& left = block.left32;
    const std::vector<float>& right = block.right32;

    float peakLeft = 0.0f, peakRight = 0.0f;
    int blocks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    // The texture is rendered in the background, so the first blocks may be silent. The loop ends
    // once both channels have passed 0.001 or after six seconds; running out of time is reported
    // by the checks that follow it.
    while ((peakLeft <= 0.001f || peakRight <= 0.001f) && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(first.processor->process(&block.data), mv::kResultOk);
        block.events.events.clear();  // the note-on goes with the first block only
        for (std::size_t i = 0; i < 256; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                << "block " << blocks << " frame " << i;
            // The 0.001 above full scale leaves room for rounding.
            ASSERT_LE(std::fabs(left[i]), 1.001f);
            ASSERT_LE(std::fabs(right[i]), 1.001f);
            peakLeft = std::max(peakLeft, std::fabs(left[i]));
            peakRight = std::max(peakRight, std::fabs(right[i]));
        }
        ++blocks;
        // A block lasts 256 / 48000 s, about 5.3 ms, so this pause runs the blocks faster than
        // real time and still leaves the render some processor time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(peakLeft, 0.001f) << "after " << blocks << " blocks";
    EXPECT_GT(peakRight, 0.001f) << "after " << blocks << " blocks";

    fakes::ByteStream saved;
    ASSERT_EQ(first.component->getState(&saved), mv::kResultOk);
    ASSERT_GT(saved.data.size(), 212u);

    Instance second;
    ASSERT_TRUE(second.create(*factory));
    ASSERT_EQ(second.component->initialize(nullptr), mv::kResultOk);
    // Rewinds the stream that getState has just filled, so that setState reads it from the first
    // byte.
    saved.position = 0;
    ASSERT_EQ(second.component->setState(&saved), mv::kResultOk);
    fakes::ByteStream again;
    ASSERT_EQ(second.component->getState(&again), mv::kResultOk);
    // The second instance has never been activated, so its state can come only from the stream.
    // Equal bytes show that nothing is lost or changed on the way through setState and getState.
    EXPECT_EQ(again.data, saved.data);

    EXPECT_EQ(first.processor->setProcessing(0), mv::kResultOk);
    EXPECT_EQ(first.component->setActive(0), mv::kResultOk);
    EXPECT_EQ(first.component->terminate(), mv::kResultOk);
    EXPECT_EQ(second.component->terminate(), mv::kResultOk);
    first.destroy();
    second.destroy();
}

TEST_F(HostTest, OpensTheEditorInAHiddenWindow) {
    Instance instance;
    ASSERT_TRUE(instance.create(*factory));
    ASSERT_EQ(instance.component->initialize(nullptr), mv::kResultOk);
    // The view comes with a reference that belongs to the test; the release at the end has to be
    // the last one.
    mv::View* view = instance.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), mv::kResultTrue);
    mv::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), mv::kResultOk);
    EXPECT_EQ(size.right - size.left, 940);
    EXPECT_EQ(size.bottom - size.top, 672);

    // The parent is created without WS_VISIBLE, so it never appears, and a bare WS_POPUP has no
    // border, so its client area is the full 940 by 672.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 940, 672, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(view->attached(parent, mv::kPlatformTypeHWND), mv::kResultOk);
    HWND editor = FindWindowExW(parent, nullptr, L"STATIC", nullptr);
    ASSERT_NE(editor, nullptr);
    // The window found by its class is also the topmost child.
    EXPECT_EQ(editor, GetWindow(parent, GW_CHILD));
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 940);
    EXPECT_EQ(client.bottom, 672);
    // Has to come before DestroyWindow, which destroys child windows as well: only with the parent
    // still there does the check below show that removed() itself closed the editor.
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(view->release(), 0u);
    DestroyWindow(parent);
    EXPECT_EQ(instance.component->terminate(), mv::kResultOk);
    instance.destroy();
}

// Returns -1 if the snapshot fails. The calling thread is counted too, so a successful count is at
// least 1.
int threadsOfThisProcess() {
    // A thread snapshot covers the whole system and ignores the process id passed here, hence the
    // comparison of owners below.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is filled in first.
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

// One block at the given host tempo, with a note, as a host plays it.
void playOneBlock(mv::Processor& processor, double tempo) {
    Block block(256);
    block.data.inputParameterChanges = nullptr;
    block.events.noteOn(0, 60, 0.8f);
    // Without this flag the tempo below counts as not given.
    block.context.state = mv::ProcessContext::kTempoValid;
    block.context.sampleRate = 48000.0;
    block.context.tempo = tempo;
    block.data.processContext = &block.context;
    EXPECT_EQ(processor.process(&block.data), mv::kResultOk);
}

// The module's render threads (each instance's worker and the pool its engines share) must all have
// ended when the last instance is released, before ExitDll and the unload, whose loader callbacks
// must neither start nor join threads. Each instance is released while its first render runs.
TEST(HostModule, LoadsAndUnloadsFiveTimesLeavingNoThread) {
    // The count is compared with this baseline rather than a fixed number, as the test program may
    // have other threads of its own.
    const int before = threadsOfThisProcess();
    ASSERT_GT(before, 0);
    for (int cycle = 0; cycle < 5; ++cycle) {
        LoadedModule loaded;
        ASSERT_NO_FATAL_FAILURE(loaded.load());
        mv::Factory2* factory = loaded.factory;

        Instance instance;
        ASSERT_TRUE(instance.create(*factory));
        ASSERT_EQ(instance.component->initialize(nullptr), mv::kResultOk);
        ASSERT_NO_FATAL_FAILURE(instance.startProcessing());
        // The tempo runs from 40 to 44 over the cycles.
        playOneBlock(*instance.processor, 40.0 + cycle);
        // With a single processor the pool may have no helpers, so the count of two more threads
        // is not expected there.
        if (std::thread::hardware_concurrency() > 1) {
            // The instance's worker and the pool's helpers, which built the built-in sample.
            EXPECT_GE(threadsOfThisProcess(), before + 2) << "cycle " << cycle;
        }
        EXPECT_EQ(instance.processor->setProcessing(0), mv::kResultOk);
        EXPECT_EQ(instance.component->setActive(0), mv::kResultOk);
        EXPECT_EQ(instance.component->terminate(), mv::kResultOk);
        instance.destroy();
        loaded.releaseFactory();
        // Counted while the module is still loaded and ExitDll has not run, so threads that only
        // those steps would end are caught here.
        EXPECT_EQ(threadsOfThisProcess(), before) << "after the last release, cycle " << cycle;
        loaded.unload();
        EXPECT_EQ(threadsOfThisProcess(), before) << "after the unload, cycle " << cycle;
    }
}

// Looks a name up in the US English, Unicode string table of a version resource. A name that is
// absent gives an empty string, which then fails the comparison in the test.
std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name) {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || value == nullptr) return {};
    // The value points into the block, so the text is copied into the returned string.
    return static_cast<const wchar_t*>(value);
}

TEST(HostModule, CarriesItsVersionResource) {
    const std::wstring path = modulePath();
    DWORD handle = 0;
    // A size of 0 means that the file has no version resource or can't be read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // Will point into block, which therefore has to outlive its use.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts of the version, the higher one first: 1 and 0 here, 0 and
    // 104 in the next, which together match the string 1.0.0.104.
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, (0u << 16) | 104u);
    EXPECT_EQ(versionString(block, L"CompanyName"), L"MORV");
    EXPECT_EQ(versionString(block, L"ProductName"), L"MORV TESK 1.0");
    EXPECT_EQ(versionString(block, L"FileVersion"), L"1.0.0.104");
    EXPECT_EQ(versionString(block, L"FileDescription"), L"MORV TESK 1.0 VST3 instrument");
}

}  // namespace
