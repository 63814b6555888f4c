// libzip, opened at the first archive (platform/rtl/dynlibs.h), with the
// crypto library it pulls in.  Include this header instead of <zip.h>.
#pragma once

#include <zip.h>

#include "platform/rtl/dynlibs.h"

// The functions called, by name.
#define VP_ZIP_FUNCTIONS(X) \
  X(zip_close) \
  X(zip_dir_add) \
  X(zip_discard) \
  X(zip_error_fini) \
  X(zip_error_init) \
  X(zip_error_init_with_code) \
  X(zip_error_set) \
  X(zip_error_strerror) \
  X(zip_error_to_data) \
  X(zip_fclose) \
  X(zip_file_add) \
  X(zip_file_get_external_attributes) \
  X(zip_file_set_external_attributes) \
  X(zip_file_set_mtime) \
  X(zip_file_strerror) \
  X(zip_fopen_index) \
  X(zip_fread) \
  X(zip_get_archive_comment) \
  X(zip_get_error) \
  X(zip_get_name) \
  X(zip_get_num_entries) \
  X(zip_open) \
  X(zip_open_from_source) \
  X(zip_set_archive_comment) \
  X(zip_set_file_compression) \
  X(zip_source_buffer_create) \
  X(zip_source_close) \
  X(zip_source_error) \
  X(zip_source_free) \
  X(zip_source_function) \
  X(zip_source_keep) \
  X(zip_source_make_command_bitmap) \
  X(zip_source_open) \
  X(zip_source_read) \
  X(zip_source_stat) \
  X(zip_stat_index) \
  X(zip_stat_init)

// Filled from VP_ZIP_FUNCTIONS, the same list ZipLib() expands into its symbol table, so members
// and symbols cannot drift apart. Calling one more libzip function takes a new line in that list
// and a new #undef and #define pair below.
struct TZipLib {
  VP_ZIP_FUNCTIONS(VP_LAZY_MEMBER)
};

// The functions; opens the library at the first call.
const TZipLib& ZipLib();

// Calls go through the table (the library's own macros included).
#undef zip_close
// The preprocessor does not expand a macro again inside its own replacement, so the second
// zip_close stays a plain member name. The macros must come after both <zip.h> and TZipLib, whose
// declarations need the bare names.
#define zip_close (ZipLib().zip_close)
#undef zip_dir_add
#define zip_dir_add (ZipLib().zip_dir_add)
#undef zip_discard
// Destructors reach the library through this too. They call it for an archive handle that is not
// null, so the library has been opened by then.
#define zip_discard (ZipLib().zip_discard)
#undef zip_error_fini
#define zip_error_fini (ZipLib().zip_error_fini)
#undef zip_error_init
// Usually the first table call on a path, as in the constructor of TZipMemoryReader and in
// TZipper::Write, so this is where the library gets opened when nothing has used it yet.
#define zip_error_init (ZipLib().zip_error_init)
#undef zip_error_init_with_code
#define zip_error_init_with_code (ZipLib().zip_error_init_with_code)
#undef zip_error_set
#define zip_error_set (ZipLib().zip_error_set)
#undef zip_error_strerror
#define zip_error_strerror (ZipLib().zip_error_strerror)
#undef zip_error_to_data
#define zip_error_to_data (ZipLib().zip_error_to_data)
#undef zip_fclose
#define zip_fclose (ZipLib().zip_fclose)
#undef zip_file_add
#define zip_file_add (ZipLib().zip_file_add)
#undef zip_file_get_external_attributes
#define zip_file_get_external_attributes (ZipLib().zip_file_get_external_attributes)
#undef zip_file_set_external_attributes
#define zip_file_set_external_attributes (ZipLib().zip_file_set_external_attributes)
#undef zip_file_set_mtime
#define zip_file_set_mtime (ZipLib().zip_file_set_mtime)
#undef zip_file_strerror
#define zip_file_strerror (ZipLib().zip_file_strerror)
#undef zip_fopen_index
#define zip_fopen_index (ZipLib().zip_fopen_index)
#undef zip_fread
#define zip_fread (ZipLib().zip_fread)
#undef zip_get_archive_comment
#define zip_get_archive_comment (ZipLib().zip_get_archive_comment)
#undef zip_get_error
#define zip_get_error (ZipLib().zip_get_error)
#undef zip_get_name
#define zip_get_name (ZipLib().zip_get_name)
#undef zip_get_num_entries
// The result is signed, and callers compare it with signed limits and cast each index to unsigned
// for the calls that take one.
#define zip_get_num_entries (ZipLib().zip_get_num_entries)
#undef zip_open
#define zip_open (ZipLib().zip_open)
#undef zip_open_from_source
#define zip_open_from_source (ZipLib().zip_open_from_source)
#undef zip_set_archive_comment
#define zip_set_archive_comment (ZipLib().zip_set_archive_comment)
#undef zip_set_file_compression
#define zip_set_file_compression (ZipLib().zip_set_file_compression)
#undef zip_source_buffer_create
#define zip_source_buffer_create (ZipLib().zip_source_buffer_create)
#undef zip_source_close
#define zip_source_close (ZipLib().zip_source_close)
#undef zip_source_error
#define zip_source_error (ZipLib().zip_source_error)
#undef zip_source_free
#define zip_source_free (ZipLib().zip_source_free)
#undef zip_source_function
#define zip_source_function (ZipLib().zip_source_function)
#undef zip_source_keep
#define zip_source_keep (ZipLib().zip_source_keep)
#undef zip_source_make_command_bitmap
// This function takes a variable number of arguments. The macro has no parameter list of its own,
// so whatever arguments follow the name pass through unchanged.
#define zip_source_make_command_bitmap (ZipLib().zip_source_make_command_bitmap)
#undef zip_source_open
#define zip_source_open (ZipLib().zip_source_open)
#undef zip_source_read
#define zip_source_read (ZipLib().zip_source_read)
#undef zip_source_stat
#define zip_source_stat (ZipLib().zip_source_stat)
#undef zip_stat_index
#define zip_stat_index (ZipLib().zip_stat_index)
#undef zip_stat_init
#define zip_stat_init (ZipLib().zip_stat_init)
