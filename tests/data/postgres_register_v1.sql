-- A register of schema 1, as dozimetar-export made it before schema 2 (the
-- tables of its first migration, its version, and one read-out of three
-- records), for the test that migrates it.  Times are naive local times.
CREATE SCHEMA dozimetar;
SET search_path = dozimetar;
CREATE TABLE register (application text COLLATE "C" PRIMARY KEY, schema_version integer NOT NULL);
INSERT INTO register VALUES ('dozimetar-export', 1);
-- The user of a dosimeter is that of its latest read-out (see readouts), so
-- that a desk only ever inserts.
CREATE TABLE dosimeters (
  number integer PRIMARY KEY
);
CREATE TABLE periods (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  dosimeter integer NOT NULL REFERENCES dosimeters (number),
  start_bytes bytea NOT NULL,
  start_time text COLLATE "C",
  UNIQUE (dosimeter, start_bytes)
);
CREATE TABLE readouts (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  period bigint NOT NULL REFERENCES periods (id),
  file_name text NOT NULL,
  content_hash text COLLATE "C" NOT NULL UNIQUE,
  readout_time text COLLATE "C" NOT NULL,
  start_time text COLLATE "C",
  "user" text NOT NULL,
  source text NOT NULL,
  unit_in_file text NOT NULL,
  total_dose_shown text NOT NULL,
  total_impulses integer NOT NULL,
  total_dose_usv double precision NOT NULL,
  records_kept integer NOT NULL,
  stored_records integer NOT NULL,
  records_in_file integer NOT NULL,
  factor_c integer NOT NULL,
  calibration text NOT NULL,
  warnings text NOT NULL,
  imported_at timestamp with time zone NOT NULL DEFAULT now()
);
CREATE INDEX readouts_period ON readouts (period);
-- Record `number` of a measuring period, as every read-out of the period
-- numbers it: the instrument appends records and only a dose reset (a new
-- period) empties its memory, so a read-out holds records 1 to
-- records_in_file of its period.  Without a foreign key on `period`: its
-- check, row by row, would double the time of an import, and records are
-- written only in the transaction that found or made their period, under the
-- lock of its dosimeter (desks may not delete).
CREATE TABLE records (
  period bigint NOT NULL,
  number integer NOT NULL,
  offset_seconds bigint NOT NULL,
  time text COLLATE "C",
  impulses integer NOT NULL,
  dose_usv double precision NOT NULL,
  special_seconds integer NOT NULL,
  PRIMARY KEY (period, number)
);
-- Each record with the read-outs it came from.
CREATE VIEW record_sources AS
  SELECT r.period, r.number, o.id AS readout, o.file_name
  FROM records r JOIN readouts o ON o.period = r.period AND r.number <= o.records_in_file;
INSERT INTO dosimeters VALUES (1001);
INSERT INTO periods (dosimeter, start_bytes, start_time)
  VALUES (1001, '\x790301080000', '2021-03-01T08:00:00');
INSERT INTO readouts (period, file_name, content_hash, readout_time, start_time, "user", source,
  unit_in_file, total_dose_shown, total_impulses, total_dose_usv, records_kept, stored_records,
  records_in_file, factor_c, calibration, warnings)
  VALUES (1, 'a.KEX', 'abc', '2021-03-01T12:00:00', '2021-03-01T08:00:00', 'Horvat Ivan', 'Cs137',
  'uSv', '0.3', 78, 0.3, 1, 3, 3, 100, '26214 4 1 26214 1', '');
INSERT INTO records VALUES (1, 1, 3600, '2021-03-01T09:00:00', 26, 0.099, 0),
  (1, 2, 7200, '2021-03-01T10:00:00', 52, 0.198, 0), (1, 3, 10800, '2021-03-01T11:00:00', 78, 0.297, 0);
