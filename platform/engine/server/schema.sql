-- The processing server's schema. Run once by the administrator on an empty database (scripts/server init does).
-- Users are login roles; what they may do comes from the program's group roles below.

CREATE ROLE qv_administrator NOLOGIN;
CREATE ROLE qv_operator NOLOGIN;
CREATE ROLE qv_validator NOLOGIN;
CREATE ROLE qv_verifier NOLOGIN;
CREATE ROLE qv_senior_corrector NOLOGIN;
CREATE ROLE qv_setup NOLOGIN;

-- Server settings: "ticket_seconds" (lifetime of a ticket), "max_tickets_<client type>" (tickets one client type
-- may hold at once; absent = no limit).
CREATE TABLE qv_settings (
  name text PRIMARY KEY,
  value integer NOT NULL
);
INSERT INTO qv_settings (name, value) VALUES ('ticket_seconds', 600);

CREATE TABLE qv_projects (
  id bigserial PRIMARY KEY,
  name text NOT NULL UNIQUE CHECK (length(name) BETWEEN 1 AND 200)
);

-- One queue per processing stage of a project; position is the server's order of the queues and the order in
-- which a completed task goes on.
CREATE TABLE qv_queues (
  project_id bigint NOT NULL REFERENCES qv_projects ON DELETE CASCADE,
  stage integer NOT NULL,
  position integer NOT NULL,
  PRIMARY KEY (project_id, stage)
);

-- A ticket per client session; a ticket past its expiry is deleted by the next station that looks, and the tasks
-- it held go back to their queues (ON DELETE SET NULL).
CREATE TABLE qv_tickets (
  id bigserial PRIMARY KEY,
  client_type integer NOT NULL,
  user_name name NOT NULL DEFAULT current_user,
  user_role integer NOT NULL,
  expires timestamptz NOT NULL
);
CREATE INDEX qv_tickets_expires ON qv_tickets (expires);

-- The limit per client type holds on the server, whoever inserts: tickets of one type are counted under a lock of
-- that type, so that stations asking at once cannot both take the last one.
CREATE FUNCTION qv_ticket_limit() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  max_tickets integer;
  held bigint;
BEGIN
  PERFORM pg_advisory_xact_lock(7201, NEW.client_type);
  SELECT value INTO max_tickets FROM qv_settings WHERE name = 'max_tickets_' || NEW.client_type;
  IF max_tickets IS NOT NULL THEN
    SELECT count(*) INTO held FROM qv_tickets WHERE client_type = NEW.client_type AND expires >= now();
    IF held >= max_tickets THEN
      RAISE EXCEPTION 'at most % tickets of client type %', max_tickets, NEW.client_type
        USING ERRCODE = 'QV001', DETAIL = max_tickets::text;
    END IF;
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER qv_ticket_limit BEFORE INSERT ON qv_tickets FOR EACH ROW EXECUTE FUNCTION qv_ticket_limit();

-- A task is taken while ticket_id is set. Its items are the project's batches by id. A task whose queue is
-- taken away keeps its queue: a queue with tasks cannot be deleted.
CREATE TABLE qv_tasks (
  id bigserial PRIMARY KEY,
  project_id bigint NOT NULL,
  stage integer NOT NULL,
  priority integer NOT NULL DEFAULT 0,
  batch_ids bigint[] NOT NULL DEFAULT '{}',
  ticket_id bigint REFERENCES qv_tickets ON DELETE SET NULL,
  taken_at timestamptz,
  postponed_until timestamptz,
  finished_at timestamptz,
  comment text NOT NULL DEFAULT '',
  FOREIGN KEY (project_id, stage) REFERENCES qv_queues (project_id, stage) ON UPDATE CASCADE
);
CREATE INDEX qv_tasks_waiting ON qv_tasks (project_id, stage, priority DESC, id)
  WHERE ticket_id IS NULL AND finished_at IS NULL;
CREATE INDEX qv_tasks_ticket ON qv_tasks (ticket_id) WHERE ticket_id IS NOT NULL;

REVOKE ALL ON ALL TABLES IN SCHEMA public FROM PUBLIC;
GRANT ALL ON ALL TABLES IN SCHEMA public TO qv_administrator;
GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO qv_administrator;
DO $$
DECLARE r text;
BEGIN
  FOREACH r IN ARRAY ARRAY['qv_operator', 'qv_validator', 'qv_verifier', 'qv_senior_corrector', 'qv_setup'] LOOP
    EXECUTE format('GRANT SELECT ON qv_settings, qv_projects, qv_queues TO %I', r);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON qv_tickets TO %I', r);
    EXECUTE format('GRANT USAGE ON SEQUENCE qv_tickets_id_seq TO %I', r);
    EXECUTE format('GRANT SELECT, UPDATE ON qv_tasks TO %I', r);
  END LOOP;
END $$;
-- Operators and the set-up station put work on the server.
GRANT INSERT ON qv_tasks TO qv_operator, qv_setup;
GRANT USAGE ON SEQUENCE qv_tasks_id_seq TO qv_operator, qv_setup;
GRANT INSERT, UPDATE ON qv_projects, qv_queues TO qv_setup;
GRANT USAGE ON SEQUENCE qv_projects_id_seq TO qv_setup;
-- A project uploaded to the server gets a schema of its own, made by the set-up station or the administrator.
DO $$ BEGIN
  EXECUTE format('GRANT CREATE ON DATABASE %I TO qv_setup, qv_administrator', current_database());
END $$;

-- A station works under its own tickets only: it may drop another's ticket only once it has expired, and change
-- only tasks that wait or that its own tickets hold. The administrator may do everything.
ALTER TABLE qv_tickets ENABLE ROW LEVEL SECURITY;
CREATE POLICY qv_tickets_read ON qv_tickets FOR SELECT USING (true);
CREATE POLICY qv_tickets_add ON qv_tickets FOR INSERT WITH CHECK (user_name = current_user);
CREATE POLICY qv_tickets_renew ON qv_tickets FOR UPDATE USING (user_name = current_user)
  WITH CHECK (user_name = current_user);
CREATE POLICY qv_tickets_drop ON qv_tickets FOR DELETE USING (user_name = current_user OR expires < now());
CREATE POLICY qv_tickets_admin ON qv_tickets TO qv_administrator USING (true) WITH CHECK (true);

ALTER TABLE qv_tasks ENABLE ROW LEVEL SECURITY;
CREATE POLICY qv_tasks_read ON qv_tasks FOR SELECT USING (true);
CREATE POLICY qv_tasks_add ON qv_tasks FOR INSERT WITH CHECK (ticket_id IS NULL);
CREATE POLICY qv_tasks_work ON qv_tasks FOR UPDATE
  USING (ticket_id IS NULL OR EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = ticket_id AND k.user_name = current_user))
  WITH CHECK (ticket_id IS NULL OR EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = ticket_id AND k.user_name = current_user));
CREATE POLICY qv_tasks_admin ON qv_tasks TO qv_administrator USING (true) WITH CHECK (true);
