// harness_web.cpp — what the whole-program harness needs on the web page beyond the static
// program's tables (tests/device/harness_static.cpp, linked as it is).
//
// The harness reads only the program's own globals: it takes the address ranges the dynamic
// linker reports for the program itself. WebAssembly's C library has no such report; a
// WebAssembly program is one module whose data all lie in its one linear memory, so that
// memory is the program's one range.

#include <emscripten/heap.h>
#include <link.h>

extern "C" int paxharness_dl_iterate_phdr(int (*callback)(struct dl_phdr_info *, size_t, void *), void *data)
{
    static ElfW(Phdr) memory;
    memory.p_type = PT_LOAD;
    memory.p_vaddr = 0;
    memory.p_memsz = (ElfW(Word))emscripten_get_heap_size();
    struct dl_phdr_info info = {};
    info.dlpi_name = "";
    info.dlpi_phdr = &memory;
    info.dlpi_phnum = 1;
    return callback(&info, sizeof info, data);
}
