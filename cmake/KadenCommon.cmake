# One interface target carries the language level, warnings and Qt flags;
# every target of the project links it.
add_library(kaden_common INTERFACE)
target_compile_features(kaden_common INTERFACE cxx_std_20)
if(MSVC)
    # The sources are UTF-8 without a byte-order mark, with Japanese text.
    target_compile_options(kaden_common INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
else()
    target_compile_options(kaden_common INTERFACE -Wall -Wextra -Wno-unused-parameter)
endif()
target_compile_definitions(kaden_common INTERFACE QT_NO_URL_CAST_FROM_STRING)
if(KADEN_SANITIZE)
    target_compile_options(kaden_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(kaden_common INTERFACE -fsanitize=address,undefined)
endif()
