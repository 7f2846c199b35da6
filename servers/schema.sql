-- Scale-facing servers: the sale lines the transaction receiver stores (ScaleFlowInfo).
-- One row per line; FlowNr (receiver's date + scale, operator and the scale's line number) is
-- unique, so a line the scale repeats after a lost acknowledgement is stored once.
alter table scaleflowinfo add column if not exists flownr text not null default '';
alter table scaleflowinfo add column if not exists plunr integer not null default 0;
alter table scaleflowinfo add column if not exists ean_nr text not null default '';
alter table scaleflowinfo add column if not exists pluname text not null default '';
alter table scaleflowinfo add column if not exists oldprice double precision not null default 0;
alter table scaleflowinfo add column if not exists currentprice double precision not null default 0;
alter table scaleflowinfo add column if not exists weight double precision not null default 0;
alter table scaleflowinfo add column if not exists count integer not null default 0;
alter table scaleflowinfo add column if not exists totalprice double precision not null default 0;
alter table scaleflowinfo add column if not exists totalprice2 double precision not null default 0;
alter table scaleflowinfo add column if not exists byweight integer not null default 0;
alter table scaleflowinfo add column if not exists pricetype integer not null default 0;
alter table scaleflowinfo add column if not exists pricetypedesc text not null default '';
alter table scaleflowinfo add column if not exists operatorno integer not null default 0;
alter table scaleflowinfo add column if not exists scalenr integer not null default 0;
alter table scaleflowinfo add column if not exists tradetype integer not null default 0;
alter table scaleflowinfo add column if not exists tradetypedesc text not null default '';
alter table scaleflowinfo add column if not exists weightorcounttype integer not null default 0;
alter table scaleflowinfo add column if not exists weightorcounttypedesc text not null default '';
alter table scaleflowinfo add column if not exists papertype integer not null default 0;
alter table scaleflowinfo add column if not exists delflag integer not null default 0;
alter table scaleflowinfo add column if not exists tradetime timestamp(0) without time zone;
alter table scaleflowinfo add column if not exists inserttime timestamp(0) without time zone;
create unique index if not exists scaleflowinfo_flownr on scaleflowinfo (flownr);
-- The scales send the piece count as an unsigned 32-bit value: an integer column would refuse
-- or misstore a count above 2147483647. Widened once; a later run leaves the column alone.
do $$
begin
  if (select data_type from information_schema.columns
      where table_schema = current_schema() and table_name = 'scaleflowinfo'
        and column_name = 'count') = 'integer' then
    alter table scaleflowinfo alter column count type bigint;
  end if;
end $$;
-- The transaction viewer searches by sale time.
create index if not exists scaleflowinfo_tradetime on scaleflowinfo (tradetime);
