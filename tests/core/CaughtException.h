// Test helper: runs a callable that must throw a ZException and returns it.
#pragma once

#include "core/ZException.h"

#include <gtest/gtest.h>

template <typename F>
ZException Caught(F f)
{
    try
    {
        f();
    }
    catch (const ZException& e)
    {
        return e;
    }
    ADD_FAILURE() << "no ZException thrown";
    return ZException("", "");
}
