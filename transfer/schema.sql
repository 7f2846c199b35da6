-- Registered scales. ScaleNo and ScaleIP are unique; Port is the scale's data service port.
alter table scaleinfo add column if not exists scaleno integer not null default 0;
alter table scaleinfo add column if not exists scaleip varchar(15) not null default '';
alter table scaleinfo add column if not exists scaletypeno integer not null default 2;
alter table scaleinfo add column if not exists port integer not null default 3001;
alter table scaleinfo add column if not exists notes varchar(64) not null default '';
alter table scaleinfo add column if not exists selflag integer not null default 0;
create unique index if not exists scaleinfo_scaleno_key on scaleinfo (scaleno);
create unique index if not exists scaleinfo_scaleip_key on scaleinfo (scaleip);
