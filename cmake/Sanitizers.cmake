# With SHUCKS_SANITIZE every target of the tree is built and linked with
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding aborts.
if(SHUCKS_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
