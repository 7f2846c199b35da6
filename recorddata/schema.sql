-- Master data that labels and receipts draw on: traceability codes, barcode formats and their
-- snippets, the builder's system keywords, operators and tares. Each key is unique, so a second
-- row with a taken key is refused by the database as well as by the entry dialogs.

alter table publictraceinfo add column if not exists traceindex text not null default '';
alter table publictraceinfo add column if not exists tracecode text not null default '';
alter table publictraceinfo add column if not exists tracedesc text not null default '';
create unique index if not exists publictraceinfo_traceindex on publictraceinfo (traceindex);

alter table privatetraceinfo add column if not exists pluno integer not null default 0;
alter table privatetraceinfo add column if not exists batchno integer not null default 0;
alter table privatetraceinfo add column if not exists traceindex text not null default '';
alter table privatetraceinfo add column if not exists tracecode text not null default '';
alter table privatetraceinfo add column if not exists tracedesc text not null default '';
create unique index if not exists privatetraceinfo_traceindex on privatetraceinfo (traceindex);

alter table barcodeinfo add column if not exists nr integer not null default 0;
alter table barcodeinfo add column if not exists type integer not null default 0;
alter table barcodeinfo add column if not exists articleshift integer not null default 0;
alter table barcodeinfo add column if not exists totalpriceshift integer not null default 0;
alter table barcodeinfo add column if not exists qtyshift integer not null default 0;
alter table barcodeinfo add column if not exists netshift integer not null default 0;
alter table barcodeinfo add column if not exists priceshift integer not null default 0;
alter table barcodeinfo add column if not exists barcodefmt text not null default '';
create unique index if not exists barcodeinfo_nr on barcodeinfo (nr);

alter table barcodekeywordlist add column if not exists keyword text not null default '';
alter table barcodekeywordlist add column if not exists keyworddesc text not null default '';
create unique index if not exists barcodekeywordlist_keyworddesc
  on barcodekeywordlist (keyworddesc);

alter table barcodesyskeyword add column if not exists keywordindex integer not null default 0;
alter table barcodesyskeyword add column if not exists keywordname text not null default '';
alter table barcodesyskeyword add column if not exists keywordtype integer not null default 0;
alter table barcodesyskeyword add column if not exists keyworddatasource text not null default '';

-- vendorpwd: the scale PIN, kept protected (SecretStore); plain values of older rows still read.
alter table vendorinfo add column if not exists vendornr integer not null default 0;
alter table vendorinfo add column if not exists vendorpwd text not null default '';
alter table vendorinfo add column if not exists vendorname text not null default '';
create unique index if not exists vendorinfo_vendornr on vendorinfo (vendornr);

alter table tareinfo add column if not exists tarenr integer not null default 0;
alter table tareinfo add column if not exists tarevalue integer not null default 0;
create unique index if not exists tareinfo_tarenr on tareinfo (tarenr);

-- The catalogue of scale settings: one row per setting, keyed by item and sub-item number.
-- scaleitemname stays NULL for some password rows; itemvalue3 of a PIN row is kept protected.
alter table configitemlist add column if not exists itemno integer not null default 0;
alter table configitemlist add column if not exists itemname text not null default '';
alter table configitemlist add column if not exists subitemno integer not null default 0;
alter table configitemlist add column if not exists subitemname text not null default '';
alter table configitemlist add column if not exists scaleitemname text;
alter table configitemlist add column if not exists itemvaluetype integer not null default 0;
alter table configitemlist add column if not exists itemvalue1 integer not null default 0;
alter table configitemlist add column if not exists itemvalue2 numeric(18, 3) not null default 0;
alter table configitemlist add column if not exists itemvalue3 text not null default '';
alter table configitemlist add column if not exists itemvaluerange text not null default '';
create unique index if not exists configitemlist_item on configitemlist (itemno, subitemno);

-- Extra-text files and their records. A load that only inserts may keep two records of one
-- number in a file, so the index on (filenr, etnr) is for look-ups, not uniqueness.
alter table extracttextlist add column if not exists filenr bigint not null default 0;
alter table extracttextlist add column if not exists datasource integer not null default 0;
alter table extracttextlist add column if not exists filedesc text not null default '';
create unique index if not exists extracttextlist_filenr on extracttextlist (filenr);

alter table extracttext add column if not exists filenr bigint not null default 0;
alter table extracttext add column if not exists etnr integer not null default 0;
alter table extracttext add column if not exists ettext1 text not null default '';
alter table extracttext add column if not exists ettext2 text not null default '';
alter table extracttext add column if not exists ettext3 text not null default '';
alter table extracttext add column if not exists ettext4 text not null default '';
alter table extracttext add column if not exists ettext5 text not null default '';
alter table extracttext add column if not exists ettext6 text not null default '';
alter table extracttext add column if not exists ettext7 text not null default '';
alter table extracttext add column if not exists ettext8 text not null default '';
create index if not exists extracttext_filenr_etnr on extracttext (filenr, etnr);

-- Label pictures: pic holds the monochrome BMP file's bytes unchanged.
alter table picturelist add column if not exists picnr integer not null default 0;
alter table picturelist add column if not exists pic bytea;
create unique index if not exists picturelist_picnr on picturelist (picnr);

alter table shopextinfo add column if not exists shopextnr integer not null default 0;
alter table shopextinfo add column if not exists shopexttext text not null default '';
create unique index if not exists shopextinfo_shopextnr on shopextinfo (shopextnr);

-- Receipt header and footer (1211), shop name (1212), running message (1213).
alter table textinfo add column if not exists datatype integer not null default 0;
alter table textinfo add column if not exists dataindex integer not null default 0;
alter table textinfo add column if not exists msg text not null default '';
create unique index if not exists textinfo_type_index on textinfo (datatype, dataindex);
