#include "platform/reportbarcodes/reportbarcodes.h"

#include "platform/reportbarcodes/barcodeview.h"
#include "platform/reportbarcodes/lr_barcodes2d.h"
#include "platform/reportbarcodes/lr_pdf417.h"

void frRegisterBarcodeObjects() {
  frRegisterObject(TfrBarCodeView::StaticClass(), "Insert barcode");
  frRegisterObject(TfrPDF417View::StaticClass(), "Add BarCode PDF417");
  frRegisterObject(TfrBarCode2dView::StaticClass(), "Add BarCode 2d");
}
