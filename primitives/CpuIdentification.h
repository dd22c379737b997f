// The processor identification behind the feature query, replaceable so that
// tests can play other processors. Production code never calls these.
#pragma once

#include <cstdint>

struct CpuIdentification
{
    // CPUID with EAX = leaf, ECX = subleaf; stores EAX, EBX, ECX, EDX.
    void (*cpuId)(uint32_t words[4], int32_t leaf, int32_t subleaf);
    // XGETBV of the given extended control register.
    uint64_t (*readXcr)(uint32_t xcr);
    // 1 when CPUID can be run.
    int32_t (*available)();
};

// Installs other identification functions (null restores the processor's own)
// and forgets the kept feature mask, so that the next query reads them.
void SetCpuIdentification(const CpuIdentification* identification);
