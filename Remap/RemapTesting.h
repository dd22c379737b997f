// A seam for tests of Remap::Do's threads: a function called at the start of every
// unit of work a drawing thread takes (a band or tile of the destination), with
// the unit's index, on that thread. Null (the default) calls nothing.
#pragma once

using RemapUnitHook = void (*)(int unit);

void SetRemapUnitHookForTesting(RemapUnitHook hook);
