/*
 * Builds event listeners that record what they receive. A delegate is bound to a fresh script
 * object whose methods append to a function-local list or raise a counter. Recorders of one kind
 * share one store, so values from several controls form a single sequence until a test clears it.
 */
#include "UIToolkit/Tests/UIValueRecorder.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/NewObject.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

namespace uitest
{
namespace
{
struct UiValueRecorder : srt::Object
{
    KV_CLASS(UiValueRecorder);
    void OnFloat(float value) { UiRecordedFloats().push_back(value); }
    void OnInt(int32_t value) { UiRecordedInts().push_back(value); }
    void OnCall() { ++UiRecordedCalls(); }
};
const srt::ImageRegistration kUiRecorderImage[] = {
    [](srt::ImageBuilder& image) { image.add<UiValueRecorder>("UiTest", "UiValueRecorder"); },
};
// The comma expression declares the image as a side effect of initializing this flag, then yields
// true.
const bool g_UiRecorderImage = (srt::DeclareImage("UIToolkitRecorders.dll", kUiRecorderImage, 1), true);

// The argument pack sets both the delegate type and the parameter count of the lookup:
// UiRecorderFor<float> seeks a method with one parameter, UiRecorderFor<> one with none. The name
// must equal a string given in RegisterClass.
template <class... A> KavelEngine::EventAction<A...>* UiRecorderFor(const char* method)
{
    (void)g_UiRecorderImage;
    return static_cast<KavelEngine::EventAction<A...>*>(srt::DelegateNew(
        srt::ClassOf<KavelEngine::EventAction<A...>>(), UiKeep(kvapi::NewObject<UiValueRecorder>()),
        srt::ClassGetMethodByName(srt::ClassOf<UiValueRecorder>(), method, static_cast<int>(sizeof...(A)))));
}
} // namespace

void UiValueRecorder::RegisterClass(srt::ClassBuilder<UiValueRecorder>& c)
{
    c.method<&UiValueRecorder::OnFloat>("OnFloat");
    c.method<&UiValueRecorder::OnInt>("OnInt");
    c.method<&UiValueRecorder::OnCall>("OnCall");
}

std::vector<float>& UiRecordedFloats()
{
    static std::vector<float> values;
    return values;
}

std::vector<int32_t>& UiRecordedInts()
{
    static std::vector<int32_t> values;
    return values;
}

int32_t& UiRecordedCalls()
{
    static int32_t calls = 0;
    return calls;
}

KavelEngine::EventAction<float>* UiFloatRecorder()
{
    return UiRecorderFor<float>("OnFloat");
}

KavelEngine::EventAction<int32_t>* UiIntRecorder()
{
    return UiRecorderFor<int32_t>("OnInt");
}
} // namespace uitest

namespace uitest
{
KavelEngine::EventAction<>* UiCallRecorder()
{
    return UiRecorderFor<>("OnCall");
}
} // namespace uitest
