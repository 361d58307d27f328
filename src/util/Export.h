#pragma once
#include <QtGlobal>

// Classes of the shared client library. The library's own sources are built
// with KADEN_CLIENT_LIBRARY; the executable, the tests and the confirmation
// module import them.
#if defined(KADEN_CLIENT_LIBRARY)
#define KADEN_EXPORT Q_DECL_EXPORT
#else
#define KADEN_EXPORT Q_DECL_IMPORT
#endif
