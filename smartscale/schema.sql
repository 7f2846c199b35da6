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

-- The recognition records of a recognition data file. Texts are unbounded so that an import or a
-- receive never fails on a length (the screens keep their own limits), and a file may hold the
-- same PLU number twice (an import into an emptied file inserts every line).
alter table aipluinfo add column if not exists filenr bigint not null default 0;
alter table aipluinfo add column if not exists plunr integer not null default 0;
alter table aipluinfo add column if not exists name1 text not null default '';
alter table aipluinfo add column if not exists unitprice numeric not null default 0;
alter table aipluinfo add column if not exists plutype integer not null default 0;
alter table aipluinfo add column if not exists kvgroup text not null default '';
alter table aipluinfo add column if not exists category text not null default '';
alter table aipluinfo add column if not exists ai_key_prio1 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key1 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname1 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq1 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio2 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key2 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname2 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq2 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio3 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key3 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname3 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq3 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio4 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key4 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname4 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq4 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio5 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key5 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname5 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq5 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio6 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key6 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname6 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq6 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio7 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key7 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname7 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq7 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio8 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key8 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname8 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq8 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio9 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key9 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname9 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq9 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_prio10 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_key10 integer not null default 0;
alter table aipluinfo add column if not exists ai_key_keyname10 text not null default '';
alter table aipluinfo add column if not exists ai_key_keyfrq10 integer not null default 0;
create index if not exists aipluinfo_filenr_plunr on aipluinfo (filenr, plunr);

-- The local folder of an advertisement set (as the folder chooser returns it, no trailing
-- separator) and of a photo folder (always with one).
alter table adpiclist add column if not exists rootdir text not null default '';
alter table plupiclist add column if not exists rootdir text not null default '';

-- The PLUs of a photo folder, copied from a PLU data file; the auto-match marks them and names
-- the photo it wrote.
alter table plupicinfo add column if not exists filenr bigint not null default 0;
alter table plupicinfo add column if not exists plunr integer not null default 0;
alter table plupicinfo add column if not exists name1 text not null default '';
alter table plupicinfo add column if not exists unitprice1 double precision not null default 0;
alter table plupicinfo add column if not exists picflag integer not null default 0;
alter table plupicinfo add column if not exists skipflag integer not null default 0;
alter table plupicinfo add column if not exists filename text not null default '';
alter table plupicinfo add column if not exists class1 text not null default '';
alter table plupicinfo add column if not exists class2 text not null default '';
create index if not exists plupicinfo_filenr on plupicinfo (filenr);
