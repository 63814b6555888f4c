// The drawing libraries (Cairo, Pango with its Cairo and fontconfig parts,
// HarfBuzz, gdk-pixbuf, fontconfig and GObject's reference counts), opened when something first draws, measures text,
// decodes a picture or sets the fonts up, not when the program starts:
// they and what they pull in are some thirty shared libraries, whose
// loading would otherwise be paid by every run of a program that never
// draws (vprun, the DBF tools, a script without forms).
//
// DrawLibs() opens them at its first call (raising an Exception that names
// the library when one cannot be opened) and gives their functions under
// their own names: DrawLibs().cairo_create(surface).  Where the machine
// links GTK, the libraries are loaded already and these are the very
// functions GTK calls.  A new drawing call is one more line in
// VP_DRAW_FUNCTIONS.
#pragma once

#include <cairo.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <hb-ot.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include "platform/rtl/dynlibs.h"

// X(library, function): the functions the drawing layer and the component
// library call, with the library that has each.
#define VP_DRAW_FUNCTIONS(X)                          \
  X(Cairo, cairo_append_path)                          \
  X(Cairo, cairo_arc)                                  \
  X(Cairo, cairo_arc_negative)                         \
  X(Cairo, cairo_clip)                                 \
  X(Cairo, cairo_clip_extents)                         \
  X(Cairo, cairo_close_path)                           \
  X(Cairo, cairo_copy_path)                            \
  X(Cairo, cairo_create)                               \
  X(Cairo, cairo_destroy)                              \
  X(Cairo, cairo_fill)                                 \
  X(Cairo, cairo_fill_preserve)                        \
  X(Cairo, cairo_font_options_create)                  \
  X(Cairo, cairo_font_options_destroy)                 \
  X(Cairo, cairo_font_options_set_antialias)           \
  X(Cairo, cairo_font_options_set_hint_metrics)        \
  X(Cairo, cairo_font_options_set_hint_style)          \
  X(Cairo, cairo_get_dash)                             \
  X(Cairo, cairo_get_dash_count)                       \
  X(Cairo, cairo_get_line_cap)                         \
  X(Cairo, cairo_get_line_width)                       \
  X(Cairo, cairo_get_source)                           \
  X(Cairo, cairo_get_target)                           \
  X(Cairo, cairo_image_surface_create)                 \
  X(Cairo, cairo_image_surface_get_data)               \
  X(Cairo, cairo_image_surface_get_format)             \
  X(Cairo, cairo_image_surface_get_height)             \
  X(Cairo, cairo_image_surface_get_stride)             \
  X(Cairo, cairo_image_surface_get_width)              \
  X(Cairo, cairo_line_to)                              \
  X(Cairo, cairo_move_to)                              \
  X(Cairo, cairo_new_path)                             \
  X(Cairo, cairo_paint)                                \
  X(Cairo, cairo_paint_with_alpha)                     \
  X(Cairo, cairo_path_destroy)                         \
  X(Cairo, cairo_pattern_create_for_surface)           \
  X(Cairo, cairo_pattern_destroy)                      \
  X(Cairo, cairo_pattern_set_extend)                   \
  X(Cairo, cairo_pattern_set_filter)                   \
  X(Cairo, cairo_pdf_surface_create)                   \
  X(Cairo, cairo_pdf_surface_set_metadata)             \
  X(Cairo, cairo_pdf_surface_set_size)                 \
  X(Cairo, cairo_pop_group_to_source)                  \
  X(Cairo, cairo_push_group)                           \
  X(Cairo, cairo_rectangle)                            \
  X(Cairo, cairo_restore)                              \
  X(Cairo, cairo_rotate)                               \
  X(Cairo, cairo_save)                                 \
  X(Cairo, cairo_scale)                                \
  X(Cairo, cairo_set_antialias)                        \
  X(Cairo, cairo_set_dash)                             \
  X(Cairo, cairo_set_fill_rule)                        \
  X(Cairo, cairo_set_line_cap)                         \
  X(Cairo, cairo_set_line_join)                        \
  X(Cairo, cairo_set_line_width)                       \
  X(Cairo, cairo_set_operator)                         \
  X(Cairo, cairo_set_source)                           \
  X(Cairo, cairo_set_source_rgb)                       \
  X(Cairo, cairo_set_source_surface)                   \
  X(Cairo, cairo_show_page)                            \
  X(Cairo, cairo_stroke)                               \
  X(Cairo, cairo_stroke_preserve)                      \
  X(Cairo, cairo_surface_destroy)                      \
  X(Cairo, cairo_surface_finish)                       \
  X(Cairo, cairo_surface_flush)                        \
  X(Cairo, cairo_surface_get_type)                     \
  X(Cairo, cairo_surface_mark_dirty)                   \
  X(Cairo, cairo_surface_reference)                    \
  X(Cairo, cairo_surface_status)                       \
  X(Cairo, cairo_translate)                            \
  X(Cairo, cairo_user_to_device)                       \
  X(Pango, pango_attr_list_insert)                     \
  X(Pango, pango_attr_list_new)                        \
  X(Pango, pango_attr_list_unref)                      \
  X(Pango, pango_attr_strikethrough_new)               \
  X(Pango, pango_attr_underline_new)                   \
  X(Pango, pango_context_get_language)                 \
  X(Pango, pango_context_load_fontset)                 \
  X(Pango, pango_context_set_font_description)         \
  X(Pango, pango_context_set_matrix)                   \
  X(Pango, pango_context_set_round_glyph_positions)    \
  X(Pango, pango_font_describe_with_absolute_size)     \
  X(Pango, pango_font_description_free)                \
  X(Pango, pango_font_description_from_string)         \
  X(Pango, pango_font_description_get_size)            \
  X(Pango, pango_font_description_set_style)           \
  X(Pango, pango_font_description_set_weight)          \
  X(Pango, pango_font_family_get_name)                 \
  X(Pango, pango_font_get_hb_font)                     \
  X(Pango, pango_font_get_metrics)                     \
  X(Pango, pango_font_map_create_context)              \
  X(Pango, pango_font_map_list_families)               \
  X(Pango, pango_font_metrics_get_underline_position)  \
  X(Pango, pango_font_metrics_get_underline_thickness) \
  X(Pango, pango_font_metrics_unref)                   \
  X(Pango, pango_fontset_get_font)                     \
  X(Pango, pango_glyph_string_extents)                 \
  X(Pango, pango_glyph_string_free)                    \
  X(Pango, pango_glyph_string_new)                     \
  X(Pango, pango_item_free)                            \
  X(Pango, pango_item_new)                             \
  X(Pango, pango_language_from_string)                 \
  X(Pango, pango_language_includes_script)             \
  X(Pango, pango_layout_context_changed)               \
  X(Pango, pango_layout_get_context)                   \
  X(Pango, pango_layout_get_iter)                      \
  X(Pango, pango_layout_get_pixel_size)                \
  X(Pango, pango_layout_get_text)                      \
  X(Pango, pango_layout_iter_free)                     \
  X(Pango, pango_layout_iter_get_baseline)             \
  X(Pango, pango_layout_iter_get_line_readonly)        \
  X(Pango, pango_layout_iter_get_line_yrange)          \
  X(Pango, pango_layout_iter_get_run_extents)          \
  X(Pango, pango_layout_iter_get_run_readonly)         \
  X(Pango, pango_layout_iter_next_line)                \
  X(Pango, pango_layout_iter_next_run)                 \
  X(Pango, pango_layout_new)                           \
  X(Pango, pango_layout_set_alignment)                 \
  X(Pango, pango_layout_set_attributes)                \
  X(Pango, pango_layout_set_font_description)          \
  X(Pango, pango_layout_set_text)                      \
  X(Pango, pango_layout_set_width)                     \
  X(Pango, pango_layout_set_wrap)                      \
  X(Pango, pango_script_get_sample_language)           \
  X(Pango, pango_shape_item)                           \
  X(PangoCairo, pango_cairo_context_set_font_options)  \
  X(PangoCairo, pango_cairo_context_set_resolution)    \
  X(PangoCairo, pango_cairo_create_layout)             \
  X(PangoCairo, pango_cairo_font_map_get_default)      \
  X(PangoCairo, pango_cairo_show_layout)               \
  X(PangoFT2, pango_fc_font_get_pattern)               \
  X(PangoFT2, pango_fc_font_get_type)                  \
  X(HarfBuzz, hb_blob_destroy)                         \
  X(HarfBuzz, hb_blob_get_data)                        \
  X(HarfBuzz, hb_face_destroy)                         \
  X(HarfBuzz, hb_face_get_glyph_count)                 \
  X(HarfBuzz, hb_face_get_upem)                        \
  X(HarfBuzz, hb_face_reference)                        \
  X(HarfBuzz, hb_face_reference_blob)                  \
  X(HarfBuzz, hb_face_reference_table)                 \
  X(HarfBuzz, hb_font_create)                          \
  X(HarfBuzz, hb_font_destroy)                         \
  X(HarfBuzz, hb_font_get_face)                        \
  X(HarfBuzz, hb_font_get_glyph_h_advance)             \
  X(HarfBuzz, hb_font_get_h_extents)                   \
  X(HarfBuzz, hb_ot_name_get_utf8)                     \
  X(HarfBuzz, hb_set_add)                              \
  X(Pixbuf, gdk_pixbuf_get_has_alpha)                  \
  X(Pixbuf, gdk_pixbuf_get_height)                     \
  X(Pixbuf, gdk_pixbuf_get_n_channels)                 \
  X(Pixbuf, gdk_pixbuf_get_pixels)                     \
  X(Pixbuf, gdk_pixbuf_get_rowstride)                  \
  X(Pixbuf, gdk_pixbuf_get_width)                      \
  X(Pixbuf, gdk_pixbuf_loader_close)                   \
  X(Pixbuf, gdk_pixbuf_loader_get_pixbuf)              \
  X(Pixbuf, gdk_pixbuf_loader_new)                     \
  X(Pixbuf, gdk_pixbuf_loader_write)                   \
  X(Pixbuf, gdk_pixbuf_new)                            \
  X(Pixbuf, gdk_pixbuf_read_pixels)                    \
  X(Pixbuf, gdk_pixbuf_save_to_buffer)                 \
  X(FontConfig, FcConfigBuildFonts)                    \
  X(FontConfig, FcConfigCreate)                        \
  X(FontConfig, FcConfigDestroy)                       \
  X(FontConfig, FcConfigParseAndLoadFromMemory)        \
  X(FontConfig, FcConfigSetCurrent)                     \
  X(FontConfig, FcPatternGetBool)                       \
  X(FontConfig, FcPatternGetMatrix)                    \
  X(GObject, g_type_check_instance_is_a)               \
  X(GObject, g_object_ref)                             \
  X(GObject, g_object_unref)

struct TDrawLibs {
  VP_DRAW_FUNCTIONS(VP_LAZY_MEMBER_OF)
};

// The drawing libraries' functions; opens the libraries at the first call.
const TDrawLibs& DrawLibs();
// Whether the libraries are open.
bool DrawLibsOpen();
// A routine run once when the libraries open, before the first DrawLibs()
// returns (the headless backend pins its fonts so, before any text is
// measured); it gets the libraries, since it runs inside that first call.
void SetDrawLibsOpenedHook(void (*AHook)(const TDrawLibs& ALibs));
