// The barcode objects of reports: the 1-D barcode view (barcodeview.h), the
// PDF417 object (lr_pdf417.h) and the 2-D barcode object (lr_barcodes2d.h).
#pragma once

// Enters the three view classes in the report engine's add-in list, so that
// report files naming them load; calling it again does nothing more.
void frRegisterBarcodeObjects();
