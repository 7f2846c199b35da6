-- Product data: the PLU data files (plulist) and their PLU records (pluinfo).
-- Prices are double precision (they are read and written as such and may carry more decimals
-- than the two shown); date-times keep whole seconds; texts are unbounded here, their limits
-- are the entry dialog's.

alter table plulist add column if not exists filenr bigint not null default 0;
alter table plulist add column if not exists datasource integer not null default 0;
alter table plulist add column if not exists filedesc text not null default '';
create unique index if not exists plulist_filenr on plulist (filenr);

alter table pluinfo add column if not exists filenr bigint not null default 0;
alter table pluinfo add column if not exists plunr integer not null default 0;
alter table pluinfo add column if not exists ean text not null default '';
alter table pluinfo add column if not exists departmentnr integer not null default 0;
alter table pluinfo add column if not exists groupnr integer not null default 0;
alter table pluinfo add column if not exists name1 text not null default '';
alter table pluinfo add column if not exists name2 text not null default '';
alter table pluinfo add column if not exists unitprice1 double precision not null default 0;
alter table pluinfo add column if not exists unitprice2 double precision not null default 0;
alter table pluinfo add column if not exists labelnr1 integer not null default 0;
alter table pluinfo add column if not exists labelnr2 integer not null default 0;
alter table pluinfo add column if not exists labelnr3 integer not null default 0;
alter table pluinfo add column if not exists graphic1 integer not null default 0;
alter table pluinfo add column if not exists graphic2 integer not null default 0;
alter table pluinfo add column if not exists graphic3 integer not null default 0;
alter table pluinfo add column if not exists plutype integer not null default 0;
alter table pluinfo add column if not exists fixweight integer not null default 0;
alter table pluinfo add column if not exists barcodenr integer not null default 0;
alter table pluinfo add column if not exists tarenr integer not null default 0;
alter table pluinfo add column if not exists countunit text not null default '';
alter table pluinfo add column if not exists printpacketdateflag integer not null default 0;
alter table pluinfo add column if not exists printpacketdatetype integer not null default 0;
alter table pluinfo add column if not exists printpacketdateoffset integer not null default 0;
alter table pluinfo add column if not exists printpacketdate timestamp(0) without time zone;
alter table pluinfo add column if not exists printsellbydateflag integer not null default 0;
alter table pluinfo add column if not exists printsellbydatetype integer not null default 0;
alter table pluinfo add column if not exists printsellbydateoffset integer not null default 0;
alter table pluinfo add column if not exists printsellbydate timestamp(0) without time zone;
alter table pluinfo add column if not exists printusebydateflag integer not null default 0;
alter table pluinfo add column if not exists printusebydatetype integer not null default 0;
alter table pluinfo add column if not exists printusebydateoffset integer not null default 0;
alter table pluinfo add column if not exists printusebydate timestamp(0) without time zone;
alter table pluinfo add column if not exists extracttextnr integer not null default 0;
alter table pluinfo add column if not exists nfnr integer not null default 0;
alter table pluinfo add column if not exists specialpricestartdate timestamp(0) without time zone;
alter table pluinfo add column if not exists specialpriceenddate timestamp(0) without time zone;
alter table pluinfo add column if not exists specialprice double precision not null default 0;
alter table pluinfo add column if not exists changepriceflag integer not null default 0;
alter table pluinfo add column if not exists discountflag integer not null default 0;
alter table pluinfo add column if not exists specialpriceflag integer not null default 0;
alter table pluinfo add column if not exists traceablityprintflag integer not null default 0;
alter table pluinfo add column if not exists weightunitflag integer not null default 0;
-- Written only by the standard PLU text import: no value until then (read as 0).
alter table pluinfo add column if not exists changeunitpricetype integer;
-- A PLU number is unique within its data file; the entry dialog and the import keep it so, and
-- the index holds it against a second writer. (It replaces the plain index of earlier installs.)
drop index if exists pluinfo_filenr_plunr;
create unique index if not exists pluinfo_filenr_plunr_key on pluinfo (filenr, plunr);

-- Product departments: a number and a name, both unique; the scale list is written by the
-- departments-of-scales screen only.
alter table departmentinfo add column if not exists departmentno integer;
alter table departmentinfo add column if not exists departmentname text not null default '';
alter table departmentinfo add column if not exists scalenolist text not null default '';
create unique index if not exists departmentinfo_departmentno on departmentinfo (departmentno);
create unique index if not exists departmentinfo_departmentname on departmentinfo (departmentname)
    where departmentname <> '';
