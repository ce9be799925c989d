-- The standards catalogue shipped as db/stand.db (encrypted at build time).
-- Reference texts are printed into reports beside each test item; units join the unit list.

create table stand(ID INTEGER primary key AUTOINCREMENT, standName TEXT);
create table standItem(ID INTEGER primary key AUTOINCREMENT, standID INTEGER, analyte TEXT, itemData TEXT);
create table standUnit(ID INTEGER primary key AUTOINCREMENT, unitName TEXT);

insert into stand(ID, standName) values (1, 'Adult reference intervals');
insert into stand(ID, standName) values (2, 'Paediatric reference intervals');
insert into stand(ID, standName) values (3, 'Canine reference intervals');

insert into standItem(standID, analyte, itemData) values
  (1, 'GLU',   '3.9-6.1 mmol/L (fasting)'),
  (1, 'TC',    '< 5.2 mmol/L'),
  (1, 'TG',    '0.45-1.70 mmol/L'),
  (1, 'HDL-C', '> 1.04 mmol/L'),
  (1, 'LDL-C', '< 3.4 mmol/L'),
  (1, 'UA',    '150-420 umol/L'),
  (1, 'CREA',  '44-133 umol/L'),
  (1, 'BUN',   '2.9-8.2 mmol/L'),
  (1, 'ALT',   '7-40 U/L'),
  (1, 'AST',   '13-35 U/L'),
  (1, 'HbA1c', '4.0-6.0 %'),
  (1, 'CRP',   '< 10 mg/L'),
  (2, 'GLU',   '3.3-5.6 mmol/L (fasting)'),
  (2, 'TC',    '< 4.4 mmol/L'),
  (2, 'UA',    '120-330 umol/L'),
  (2, 'CREA',  '27-62 umol/L'),
  (2, 'ALT',   '5-30 U/L'),
  (2, 'CRP',   '< 5 mg/L'),
  (3, 'GLU',   '3.9-7.9 mmol/L'),
  (3, 'TC',    '2.8-8.3 mmol/L'),
  (3, 'BUN',   '2.5-9.6 mmol/L'),
  (3, 'CREA',  '44-159 umol/L'),
  (3, 'ALT',   '10-125 U/L');

insert into standUnit(unitName) values
  ('mmol/L'), ('mg/dL'), ('umol/L'), ('U/L'), ('g/L'), ('mg/L'), ('%');
