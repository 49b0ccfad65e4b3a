#pragma once

// The base of every particle module: its only state is whether it runs.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabled_) : enabled(enabled_) {}
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // Every module's transfer begins with "enabled" and an alignment to 4.
    // Instantiated for every transfer kind.
    template <class TransferFunction> void TransferEnabled(TransferFunction& transfer);

    bool enabled;
};
