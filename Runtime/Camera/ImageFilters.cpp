#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Objects/GameObject.h"

namespace
{
int32_t ComponentIndex(const Component* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

void RemoveMatching(dynamic_array<ImageFilter>& filters, const Component* component, ImageFilterFunc renderFunc)
{
    size_t kept = 0;
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].component != component || filters[i].renderFunc != renderFunc)
            filters[kept++] = filters[i];
    filters.resize_uninitialized(kept);
}
} // namespace

ImageFilters::ImageFilters() : m_AfterOpaque(kMemDynamicArray), m_AfterEverything(kMemDynamicArray) {}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter.component, filter.renderFunc);
    dynamic_array<ImageFilter>& filters = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    const int32_t index = ComponentIndex(filter.component);
    size_t position = filters.size();
    while (position > 0 && ComponentIndex(filters[position - 1].component) > index)
        --position;
    filters.insert(filters.begin() + position, &filter, &filter + 1);
}

void ImageFilters::RemoveImageFilter(Component* component, ImageFilterFunc renderFunc)
{
    RemoveMatching(m_AfterOpaque, component, renderFunc);
    RemoveMatching(m_AfterEverything, component, renderFunc);
}

RenderTexture* ImageFilters::GetFinalChainSource(bool forceIntoRT, bool grabbed) const
{
    if (m_AfterOpaque.empty() || (m_AfterEverything.empty() && !forceIntoRT) || (!forceIntoRT && grabbed))
        return firstTargetTexture;
    return secondTargetTexture;
}
