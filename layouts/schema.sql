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
