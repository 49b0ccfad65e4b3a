#include "Game/Util/DirectionArrows.h"

#include "Game/Characters/CharacterMover.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Platform/Time.h"

namespace kvgame
{
using KavelEngine::Color;
using KavelEngine::Ref;
using KavelEngine::SpriteRenderer;

Ref<SpriteRenderer>& DirectionArrows::Arrow(int32_t index)
{
    Ref<SpriteRenderer>* arrows[kArrowCount] = {&arrow0, &arrow1, &arrow2, &arrow3, &arrow4, &arrow5};
    return *arrows[index];
}

// The first six renderers below the object, in the search's order.
void DirectionArrows::Awake()
{
    srt::Array<Ref<SpriteRenderer>>* found = GetComponentsInChildren<SpriteRenderer>();
    if (found == nullptr || found->Length() < kArrowCount)
        srt::Raise("System", "InvalidOperationException", "the direction arrows need six sprite renderers");
    for (int32_t i = 0; i < kArrowCount; ++i)
        Arrow(i) = found->data()[i];
    mover = static_cast<CharacterMover*>(GetComponentInParent<CharacterMover>().object());
}

// Arrow d for direction d; the sixth is left as it is.
void DirectionArrows::Refresh()
{
    for (int32_t d = 0; d < kArrowCount - 1; ++d)
        Arrow(d)->get_gameObject()->SetActive(srt::Checked(mover)->CanMove(d));
}

void DirectionArrows::Fade(bool show)
{
    if (fade != nullptr)
    {
        StopCoroutine(fade);
        fade = nullptr;
    }
    get_gameObject()->SetActive(true);
    if (get_gameObject()->get_activeInHierarchy())
        fade = StartCoroutine(FadeRoutine(show));
}

// From the colour arrow 0 has now to opaque or transparent white over
// 0.15 s; a fade-out ends with the arrows inactive.
srt::Enumerator DirectionArrows::FadeRoutine(bool show)
{
    const Color start = arrow0->get_color();
    const Color target{1.0f, 1.0f, 1.0f, show ? 1.0f : 0.0f};
    Color current = start;
    const float startTime = KavelEngine::Time::get_time();
    while (Color::op_Inequality(current, target))
    {
        co_yield nullptr;
        const float t = (KavelEngine::Time::get_time() - startTime) / kFadeSeconds;
        current = Color::Lerp(start, target, t);
        for (int32_t i = 0; i < kArrowCount; ++i)
            Arrow(i)->set_color(current);
    }
    fade = nullptr;
    if (!show)
        get_gameObject()->SetActive(false);
}
} // namespace kvgame
