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
};
const srt::ImageRegistration kUiRecorderImage[] = {
    [](srt::ImageBuilder& image) { image.add<UiValueRecorder>("UiTest", "UiValueRecorder"); },
};
const bool g_UiRecorderImage = (srt::DeclareImage("UIToolkitRecorders.dll", kUiRecorderImage, 1), true);

template <class A> KavelEngine::EventAction<A>* UiRecorderFor(const char* method)
{
    (void)g_UiRecorderImage;
    return static_cast<KavelEngine::EventAction<A>*>(
        srt::DelegateNew(srt::ClassOf<KavelEngine::EventAction<A>>(), UiKeep(kvapi::NewObject<UiValueRecorder>()),
                         srt::ClassGetMethodByName(srt::ClassOf<UiValueRecorder>(), method, 1)));
}
} // namespace

void UiValueRecorder::RegisterClass(srt::ClassBuilder<UiValueRecorder>& c)
{
    c.method<&UiValueRecorder::OnFloat>("OnFloat");
    c.method<&UiValueRecorder::OnInt>("OnInt");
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

KavelEngine::EventAction<float>* UiFloatRecorder()
{
    return UiRecorderFor<float>("OnFloat");
}

KavelEngine::EventAction<int32_t>* UiIntRecorder()
{
    return UiRecorderFor<int32_t>("OnInt");
}
} // namespace uitest
