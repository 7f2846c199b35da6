-- Smart-scale layout files: the list, 18 groups a file and the keys of each level.
alter table layoutlist add column if not exists filenr bigint not null default 0;
alter table layoutlist add column if not exists datasource integer not null default 0;
alter table layoutlist add column if not exists filedesc varchar(32) not null default '';
create unique index if not exists layoutlist_filenr_key on layoutlist (filenr);

alter table layout_group add column if not exists filenr bigint not null default 0;
alter table layout_group add column if not exists position integer not null default 0;
alter table layout_group add column if not exists groupno integer not null default 0;
alter table layout_group add column if not exists groupname varchar(16) not null default '';
alter table layout_group add column if not exists useflag integer not null default 0;
create index if not exists layout_group_filenr_idx on layout_group (filenr);

alter table layout_subgroup_plu add column if not exists filenr bigint not null default 0;
alter table layout_subgroup_plu add column if not exists position integer not null default 0;
alter table layout_subgroup_plu add column if not exists groupno integer not null default 0;
alter table layout_subgroup_plu add column if not exists subgroupno integer not null default 0;
alter table layout_subgroup_plu add column if not exists rectype integer not null default 1;
alter table layout_subgroup_plu add column if not exists plunr integer not null default 0;
alter table layout_subgroup_plu add column if not exists plunameorsubgroupname varchar(28) not null default '';
create index if not exists layout_subgroup_plu_filenr_idx on layout_subgroup_plu (filenr);

-- Preset-key keyboards: the files, the keyboard geometries, the keys and the function keys the
-- keyboard editor offers.
alter table presetkeylist add column if not exists filenr bigint not null default 0;
alter table presetkeylist add column if not exists filedesc varchar(32) not null default '';
alter table presetkeylist add column if not exists datasource integer not null default 0;
alter table presetkeylist add column if not exists presetkeylayernum integer not null default 2;
alter table presetkeylist add column if not exists keyboardtype text not null default '';
create unique index if not exists presetkeylist_filenr_key on presetkeylist (filenr);

alter table keyboardtypelist add column if not exists keyboardtype integer not null default 0;
alter table keyboardtypelist add column if not exists row integer not null default 0;
alter table keyboardtypelist add column if not exists col integer not null default 0;
alter table keyboardtypelist add column if not exists keywidth numeric(8, 2) not null default 0;
alter table keyboardtypelist add column if not exists keyheight numeric(8, 2) not null default 0;
alter table keyboardtypelist add column if not exists h_gap numeric(8, 2) not null default 0;
alter table keyboardtypelist add column if not exists v_gap numeric(8, 2) not null default 0;

alter table presetkeyinfo add column if not exists presetkeyfilenr bigint not null default 0;
alter table presetkeyinfo add column if not exists layer integer not null default 1;
alter table presetkeyinfo add column if not exists row integer not null default 0;
alter table presetkeyinfo add column if not exists col integer not null default 0;
alter table presetkeyinfo add column if not exists keytype integer not null default 0;
alter table presetkeyinfo add column if not exists keyvalue varchar(40) not null default '';
alter table presetkeyinfo add column if not exists keydesc text not null default '';
alter table presetkeyinfo add column if not exists showtype integer not null default 0;
alter table presetkeyinfo add column if not exists prefixdesc varchar(10) not null default '';
alter table presetkeyinfo add column if not exists suffixdesc varchar(10) not null default '';
alter table presetkeyinfo add column if not exists fontsize integer not null default 9;
create index if not exists presetkeyinfo_presetkeyfilenr_idx on presetkeyinfo (presetkeyfilenr);

alter table funkeylist add column if not exists keytype integer not null default 0;
alter table funkeylist add column if not exists keyvalue text not null default '';
alter table funkeylist add column if not exists keydesc text not null default '';
