// Handles are the address of the first field of a block record (its data pointer); pointers
// carry their size in a header just before the data.
#include "memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tarq {

namespace {

// Backs two sets of entry points, the extern "C" exports and the routines put into a function
// table, with one set of helpers. Each entry point except MemError bumps its own counter and then
// calls the helper or reads the stored size, so both sets can work on the same blocks. Handles and
// pointers are laid out differently and need their own release routines. Allocation and resizing
// record their outcome in memError, which is kept per thread, so MemError must be asked on the
// thread that made the call.
constexpr int kNoMemory = 1;
thread_local int memError = 0;
MemoryCallCounts counts{};

struct HandleBlock {
    char* data;  // must stay first: a Handle is the address of this field
    std::int64_t size;
};

// Valid only for handles made by AllocateHandle, since the cast relies on data sitting at offset 0
// of the record.
HandleBlock* BlockOf(Handle handle) { return reinterpret_cast<HandleBlock*>(handle); }

// Only eight bytes hold the size; the full 16 keep the data on the 16-byte alignment that malloc
// gives on common 64-bit platforms.
constexpr std::size_t kPtrHeader = 16;

std::int64_t& PtrSizeField(Ptr pointer) { return *reinterpret_cast<std::int64_t*>(pointer - kPtrHeader); }

Handle AllocateHandle(std::int64_t size) {
    if (size < 0) {
        memError = kNoMemory;
        return nullptr;
    }
    auto* block = new (std::nothrow) HandleBlock{nullptr, size};
    // A size of 0 still asks for one byte, because malloc(0) may return null and null is taken as
    // failure below. The record keeps the requested size, 0.
    char* data = block ? static_cast<char*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1)) : nullptr;
    if (!data) {
        delete block;
        memError = kNoMemory;
        return nullptr;
    }
    block->data = data;
    memError = 0;
    return &block->data;
}

// The handle itself stays valid, but realloc may move the data, so a data pointer read from the
// handle earlier must be read again. On failure the old data and size are kept.
int ResizeHandle(Handle handle, std::int64_t size) {
    if (!handle || size < 0) return memError = kNoMemory;
    HandleBlock* block = BlockOf(handle);
    char* data = static_cast<char*>(std::realloc(block->data, size > 0 ? static_cast<std::size_t>(size) : 1));
    if (!data) return memError = kNoMemory;
    block->data = data;
    block->size = size;
    return memError = 0;
}

// Appending 3 bytes to a 5-byte handle resizes it to 8 and copies to offset 5. A null destination
// counts as size 0 and is then refused by ResizeHandle.
int AppendToHandle(const void* bytes, std::int64_t size, Handle destination) {
    const std::int64_t old = destination ? BlockOf(destination)->size : 0;
    if (int error = ResizeHandle(destination, old + size)) return error;
    // The destination is dereferenced only after the resize, which may have changed its data
    // pointer.
    if (size > 0) std::memmove(*destination + old, bytes, static_cast<std::size_t>(size));
    return 0;
}

Ptr AllocatePtr(std::int64_t size) {
    if (size < 0) {
        memError = kNoMemory;
        return nullptr;
    }
    char* raw = static_cast<char*>(std::malloc(kPtrHeader + static_cast<std::size_t>(size)));
    if (!raw) {
        memError = kNoMemory;
        return nullptr;
    }
    memError = 0;
    Ptr pointer = raw + kPtrHeader;
    PtrSizeField(pointer) = size;
    return pointer;
}

int ResizePtr(Ptr pointer, std::int64_t size) {
    // A pointer's block never moves, so it can only shrink in place.
    if (!pointer || size < 0 || size > PtrSizeField(pointer)) return memError = kNoMemory;
    // Only the recorded size changes and no memory is given back. That size is also the limit for
    // the next call: after shrinking from 100 to 40, a request for 60 is refused.
    PtrSizeField(pointer) = size;
    return memError = 0;
}

// Frees the data before the record that holds its address. Null is ignored, and memError keeps its
// earlier value.
void ReleaseHandle(Handle handle) {
    if (!handle) return;
    std::free(BlockOf(handle)->data);
    delete BlockOf(handle);
}

void ReleasePtr(Ptr pointer) {
    // The block that malloc returned starts at the header, so that address must be freed, not the
    // data address.
    if (pointer) std::free(pointer - kPtrHeader);
}

// Replaces the caller's handle with a copy of its contents. The original is not released, so the
// caller must keep another reference to it in order to dispose of it. On failure the variable is
// unchanged.
int DuplicateHandle(Handle* handle) {
    if (!handle || !*handle) return memError = kNoMemory;
    Handle copy = NewHandleWithBytes(**handle, BlockOf(*handle)->size);
    if (!copy) return kNoMemory;
    *handle = copy;
    return 0;
}

// On failure the destination is overwritten with null.
int PtrToHandImpl(Ptr source, Handle* destination, std::int64_t size) {
    *destination = NewHandleWithBytes(source, size);
    return *destination ? 0 : kNoMemory;
}

// The table's routines: the same work, counted apart from the exports.
Handle TableNewHandle(std::int64_t size) { ++counts.table[kNewHandle]; return AllocateHandle(size); }
std::int64_t TableGetHandleSize(Handle h) { ++counts.table[kGetHandleSize]; return h ? BlockOf(h)->size : 0; }
int TableSetHandleSize(Handle h, std::int64_t size) { ++counts.table[kSetHandleSize]; return ResizeHandle(h, size); }
int TableHandToHand(Handle* h) { ++counts.table[kHandToHand]; return DuplicateHandle(h); }
int TableHandAndHand(Handle s, Handle d) { ++counts.table[kHandAndHand]; return AppendToHandle(*s, BlockOf(s)->size, d); }
void TableDisposeHandle(Handle h) { ++counts.table[kDisposeHandle]; ReleaseHandle(h); }
Ptr TableNewPtr(std::int64_t size) { ++counts.table[kNewPtr]; return AllocatePtr(size); }
std::int64_t TableGetPtrSize(Ptr p) { ++counts.table[kGetPtrSize]; return p ? PtrSizeField(p) : 0; }
int TableSetPtrSize(Ptr p, std::int64_t size) { ++counts.table[kSetPtrSize]; return ResizePtr(p, size); }
int TablePtrToHand(Ptr s, Handle* d, std::int64_t size) { ++counts.table[kPtrToHand]; return PtrToHandImpl(s, d, size); }
int TablePtrAndHand(Ptr s, Handle d, std::int64_t size) { ++counts.table[kPtrAndHand]; return AppendToHandle(s, size, d); }
void TableDisposePtr(Ptr p) { ++counts.table[kDisposePtr]; ReleasePtr(p); }

}  // namespace

void FillMemoryTable(zep::MemoryFunctionTable* table, MemoryTableMode mode) {
    // Slots that a mode does not provide are left as they were, not cleared, so the caller decides
    // what they hold beforehand.
    if (mode == MemoryTableMode::kNone) return;
    table->newHandle = &TableNewHandle;
    table->getHandleSize = &TableGetHandleSize;
    table->disposeHandle = &TableDisposeHandle;
    table->newPtr = &TableNewPtr;
    table->getPtrSize = &TableGetPtrSize;
    table->disposePtr = &TableDisposePtr;
    if (mode == MemoryTableMode::kPartial) return;
    table->setHandleSize = &TableSetHandleSize;
    table->handToHand = &TableHandToHand;
    table->handAndHand = &TableHandAndHand;
    table->setPtrSize = &TableSetPtrSize;
    table->ptrToHand = &TablePtrToHand;
    table->ptrAndHand = &TablePtrAndHand;
}

MemoryCallCounts& MemoryCalls() { return counts; }

// Touches no counter, so handles the host makes for itself do not show up in the call counts. With
// size 0 the bytes are not read.
Handle NewHandleWithBytes(const void* bytes, std::int64_t size) {
    Handle handle = AllocateHandle(size);
    if (handle && size > 0) std::memcpy(*handle, bytes, static_cast<std::size_t>(size));
    return handle;
}

}  // namespace tarq


extern "C" {

Handle NewHandle(std::int64_t size) { ++tarq::MemoryCalls().exported[tarq::kNewHandle]; return tarq::AllocateHandle(size); }

void DisposeHandle(Handle h) { ++tarq::MemoryCalls().exported[tarq::kDisposeHandle]; tarq::ReleaseHandle(h); }

std::int64_t GetHandleSize(Handle h) {
    ++tarq::MemoryCalls().exported[tarq::kGetHandleSize];
    return h ? tarq::BlockOf(h)->size : 0;
}

// Returns nothing, so a caller learns of a failed resize only through MemError.
void SetHandleSize(Handle h, std::int64_t size) {
    ++tarq::MemoryCalls().exported[tarq::kSetHandleSize];
    tarq::ResizeHandle(h, size);
}

int HandToHand(Handle* h) { ++tarq::MemoryCalls().exported[tarq::kHandToHand]; return tarq::DuplicateHandle(h); }

int HandAndHand(Handle source, Handle destination) {
    ++tarq::MemoryCalls().exported[tarq::kHandAndHand];
    return tarq::AppendToHandle(*source, tarq::BlockOf(source)->size, destination);
}

Ptr NewPtr(std::int64_t size) { ++tarq::MemoryCalls().exported[tarq::kNewPtr]; return tarq::AllocatePtr(size); }

void DisposePtr(Ptr p) { ++tarq::MemoryCalls().exported[tarq::kDisposePtr]; tarq::ReleasePtr(p); }

std::int64_t GetPtrSize(Ptr p) {
    ++tarq::MemoryCalls().exported[tarq::kGetPtrSize];
    return p ? tarq::PtrSizeField(p) : 0;
}

void SetPtrSize(Ptr p, std::int64_t size) {
    ++tarq::MemoryCalls().exported[tarq::kSetPtrSize];
    tarq::ResizePtr(p, size);
}

int PtrToHand(Ptr source, Handle* destination, std::int64_t size) {
    ++tarq::MemoryCalls().exported[tarq::kPtrToHand];
    return tarq::PtrToHandImpl(source, destination, size);
}

int PtrAndHand(Ptr source, Handle destination, std::int64_t size) {
    ++tarq::MemoryCalls().exported[tarq::kPtrAndHand];
    return tarq::AppendToHandle(source, size, destination);
}

// Tells about the latest allocation or resize on this thread: success resets it to 0, while
// disposing and asking for a size leave it alone.
int MemError(void) { return tarq::memError; }

}  // extern "C"
