#pragma once
/* libtintora: converts a game texture (IWI) into a DDS file written beside it.
   C linkage so that any program can bind the functions by name. */

#if defined(_WIN32)
#define TINTORA_API __declspec(dllexport)
#else
#define TINTORA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Converts iwiPath into a DDS file beside it. Only the low byte of convertTildes counts: when
   it is not 0, '~' becomes '_' in the output's file name. Returns 1 once the DDS file is
   written, 0 after a failure has been reported. */
TINTORA_API int Iwi2Dds(const char* iwiPath, int convertTildes);

/* The level count of a texture of this size: ceil(log2(max(width, height))) + 1, and 1 when
   the larger side is 1 or less. */
TINTORA_API int GetNumMips(int width, int height);

/* Every failure text goes to report (when set) and always to standard output. Pass a null
   report to remove it. The reporter may be called from several threads at once. Once this
   function returns, the previous reporter is not called again; a reporter must not call it. */
TINTORA_API void TintoraSetReporter(void (*report)(const char* text, void* context), void* context);

#ifdef __cplusplus
}
#endif
