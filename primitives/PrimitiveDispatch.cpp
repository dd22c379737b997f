// The entry points: each owns a table of four bodies, one per processor
// variant, and jumps to the slot that PrimitiveVariantIndex names.
#include "primitives/Primitives.h"

// Constant-initialised, so an entry called before InitPrimitiveDispatch already finds slot 0. The
// entries index their tables with it unchecked: it must stay within 0 .. CpuVariantCount - 1.
int32_t PrimitiveVariantIndex = CpuVariantBaseline;

// The entry list is expanded once inside each variant namespace, so a PRIM_SIMD operation gets
// four separate Impl declarations.
#define PRIM_SIMD(ret, name, params, args) ret name##Impl params;
#define PRIM_TODO(ret, name, params, args)

#define PRIM_BASE(ret, name, params, args) ret name##Impl params;
namespace prim::baseline {
#include "primitives/PrimitiveEntries.def"
}
#undef PRIM_BASE

// Empty for the remaining namespaces: a PRIM_BASE operation has its body in baseline alone.
#define PRIM_BASE(ret, name, params, args)
namespace prim::sse3 {
#include "primitives/PrimitiveEntries.def"
}
namespace prim::ssse3 {
#include "primitives/PrimitiveEntries.def"
}
namespace prim::sse41 {
#include "primitives/PrimitiveEntries.def"
}
#undef PRIM_SIMD
#undef PRIM_BASE
#undef PRIM_TODO

namespace {

// Stands in every slot of an operation this build does not provide yet.
template <class Signature>
struct NotImplemented;

// Takes the signature apart so that Call has exactly the type of a table slot. The primary
// template stays undefined, so a PRIM_TODO entry returning anything but PrimitiveStatus does not
// compile.
template <class... Args>
struct NotImplemented<PrimitiveStatus(Args...)>
{
    static PrimitiveStatus Call(Args...) { return StatusNotImplemented; }
};

} // namespace

// The alias comes before the table because the PRIM_TODO slots name it too. args is the
// parenthesised argument list, pasted behind the chosen slot to form the call.
#define PRIM_ENTRY(ret, name, params, args, s0, s1, s2, s3)                     \
    namespace {                                                                \
    using name##Type = ret params;                                             \
    name##Type* const name##Table[CpuVariantCount] = {s0, s1, s2, s3};         \
    }                                                                          \
    ret name params { return name##Table[PrimitiveVariantIndex] args; }

#define PRIM_SIMD(ret, name, params, args)                                     \
    PRIM_ENTRY(ret, name, params, args, prim::baseline::name##Impl,            \
               prim::sse3::name##Impl, prim::ssse3::name##Impl,                \
               prim::sse41::name##Impl)
// All four slots hold the same body, so index 3 still runs the baseline code.
#define PRIM_BASE(ret, name, params, args)                                     \
    PRIM_ENTRY(ret, name, params, args, prim::baseline::name##Impl,            \
               prim::baseline::name##Impl, prim::baseline::name##Impl,         \
               prim::baseline::name##Impl)
#define PRIM_TODO(ret, name, params, args)                                     \
    PRIM_ENTRY(ret, name, params, args, NotImplemented<name##Type>::Call,      \
               NotImplemented<name##Type>::Call,                               \
               NotImplemented<name##Type>::Call,                               \
               NotImplemented<name##Type>::Call)
#include "primitives/PrimitiveEntries.def"
