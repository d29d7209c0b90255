#include "modules/register_module_types.h"

#include "modules/bmp/register_types.h"
#include "modules/cvtt/register_types.h"
#include "modules/dds/register_types.h"
#include "modules/etc/register_types.h"
#include "modules/hdr/register_types.h"
#include "modules/jpg/register_types.h"
#include "modules/mbedtls/register_types.h"
#include "modules/opensimplex/register_types.h"
#include "modules/pkm/register_types.h"
#include "modules/pvr/register_types.h"
#include "modules/qnscript/register_types.h"
#include "modules/regex/register_types.h"
#include "modules/squish/register_types.h"
#include "modules/svg/register_types.h"
#include "modules/tga/register_types.h"
#include "modules/tinyexr/register_types.h"
#include "modules/webp/register_types.h"

void register_module_types() {
	register_bmp_types();
	register_cvtt_types();
	register_dds_types();
	register_etc_types();
	register_hdr_types();
	register_jpg_types();
	register_mbedtls_types();
	register_opensimplex_types();
	register_pkm_types();
	register_pvr_types();
	register_qnscript_types();
	register_regex_types();
	register_squish_types();
	register_svg_types();
	register_tga_types();
	register_tinyexr_types();
	register_webp_types();
}

void unregister_module_types() {
	unregister_bmp_types();
	unregister_cvtt_types();
	unregister_dds_types();
	unregister_etc_types();
	unregister_hdr_types();
	unregister_jpg_types();
	unregister_mbedtls_types();
	unregister_opensimplex_types();
	unregister_pkm_types();
	unregister_pvr_types();
	unregister_qnscript_types();
	unregister_regex_types();
	unregister_squish_types();
	unregister_svg_types();
	unregister_tga_types();
	unregister_tinyexr_types();
	unregister_webp_types();
}
