-- Smart-scale data: the list tables of recognition data files, product photo folders and
-- advertisement picture folders (one row a file or folder).
alter table aiplulist add column if not exists filenr bigint not null default 0;
alter table aiplulist add column if not exists datasource integer not null default 0;
alter table aiplulist add column if not exists filedesc varchar(32) not null default '';
create unique index if not exists aiplulist_filenr_key on aiplulist (filenr);

alter table plupiclist add column if not exists filenr bigint not null default 0;
alter table plupiclist add column if not exists datasource integer not null default 0;
alter table plupiclist add column if not exists filedesc varchar(32) not null default '';
create unique index if not exists plupiclist_filenr_key on plupiclist (filenr);

alter table adpiclist add column if not exists filenr bigint not null default 0;
alter table adpiclist add column if not exists datasource integer not null default 0;
alter table adpiclist add column if not exists filedesc varchar(32) not null default '';
create unique index if not exists adpiclist_filenr_key on adpiclist (filenr);
